/* An RP2040 at 125 MHz that plays every song of the library of examples/classics, held in
   flash, on GPIO 15 with the player's PWM back end, one after the other, with no SDK. The LED
   on GPIO 25 (a Pico's) is lit while a song plays. Between notes the core sleeps in WFI until
   the timer's alarm, just before the next note is due. After the last song it stops at a
   `bkpt`, which also ends a run in the emulator. The library comes in songlib.h, which
   `songlib header --array` writes; the Makefile beside this file builds it all.

   It starts as the emulator starts it, at 125 MHz with the image at the flash base: a real
   board's boot ROM needs boot stage 2 in the image's first 256 bytes, and clk_sys and the
   timer's tick set up (see the README). */
#include <stdint.h>

#define SONGLIB_DATA_DEFINE
#include "songlib.h"
#include "songlib_player.h"
#include "songlib_reader.h"
#include "songlib_rp2040_pwm.h"
#include "timer.h"

#define CLK_SYS_HZ 125000000u
/* Between songs: the last tone's period in progress ends first, and the next song starts from
   silence. */
#define SONG_GAP_US 10000u
#define TONE_GPIO 15
#define LED_GPIO 25

#define REGISTER(address) (*(volatile uint32_t*)(address))
#define RESETS_RESET_CLEAR REGISTER(0x4000c000u + 0x3000u) /* the atomic clear alias */
#define RESETS_RESET_DONE REGISTER(0x4000c008u)
#define RESET_IO_BANK0 (1u << 5)
#define RESET_PADS_BANK0 (1u << 8)
#define RESET_PWM (1u << 14)
#define RESET_TIMER (1u << 21)
#define IO_BANK0_GPIO_CTRL(gpio) REGISTER(0x40014004u + 8u * (gpio))
#define GPIO_FUNCSEL_SIO 5u
#define SIO_GPIO_OUT_SET REGISTER(0xd0000014u)
#define SIO_GPIO_OUT_CLR REGISTER(0xd0000018u)
#define SIO_GPIO_OE_SET REGISTER(0xd0000024u)
#define LED_BIT (1u << LED_GPIO)

static void leave_reset(uint32_t blocks) {
  RESETS_RESET_CLEAR = blocks;
  while ((RESETS_RESET_DONE & blocks) != blocks) {
  }
}

/* Plays one song to its end; the player calls nothing back, the loop sees it stop. */
static void play(songlib_player* player, const songlib* lib, const songlib_song* song) {
  uint32_t now;
  /* Loading reads the text: done before the song's time starts, the first note is on time. A
     song that cannot be played is left out, the LED dark. */
  if (songlib_player_load(player, lib, song) != SONGLIB_PLAYER_OK) return;
  /* The song starts at a microsecond's start, which the LED's edge marks. */
  now = timer_micros() + 2;
  songlib_player_play(player, now);
  timer_wait_until(now);
  SIO_GPIO_OUT_SET = LED_BIT;
  for (;;) {
    songlib_player_update(player, now);
    if (!songlib_player_playing(player)) break;
    now = songlib_player_next_us(player);
    timer_wait_until(now);
  }
  SIO_GPIO_OUT_CLR = LED_BIT;
}

int main(void) {
  songlib lib;
  songlib_song song;
  songlib_rp2040_pwm pwm;
  songlib_tone_output output;
  songlib_player player;
  uint8_t slot;
  leave_reset(RESET_IO_BANK0 | RESET_PADS_BANK0 | RESET_PWM | RESET_TIMER);
  SIO_GPIO_OUT_CLR = LED_BIT;
  SIO_GPIO_OE_SET = LED_BIT;
  IO_BANK0_GPIO_CTRL(LED_GPIO) = GPIO_FUNCSEL_SIO;
  timer_start();
  songlib_rp2040_pwm_output_init(&pwm, &output, TONE_GPIO, CLK_SYS_HZ);
  songlib_player_init(&player, &output);
  if (songlib_open_memory(&lib, songlib_data, SONGLIB_DATA_SIZE) != SONGLIB_OK) return 1;
  for (slot = 0; slot < songlib_count(&lib); ++slot) {
    if (songlib_song_at(&lib, slot, &song) == SONGLIB_OK) play(&player, &lib, &song);
    timer_wait_until(timer_micros() + SONG_GAP_US);
  }
  return 0;
}
