/* songlib_timer1_voices: see songlib_timer1_voices.h. */
#include "songlib_timer1_voices.h"

#if defined(SONGLIB_TIMER1_VOICES_OUTPUT)

#include <avr/pgmspace.h>
#include <stddef.h>

#if defined(__AVR_ATmega32U4__) || defined(__AVR_ATmega2560__) || defined(__AVR_ATmega1280__)
#define OC1A_BIT _BV(PORTB5)
#define OC1B_BIT _BV(PORTB6)
#else
#define OC1A_BIT _BV(PORTB1)
#define OC1B_BIT _BV(PORTB2)
#endif

#define SONGLIB_INLINE __inline__ __attribute__((always_inline))
#define SONGLIB_NOINLINE __attribute__((noinline))

volatile songlib_timer1_wave songlib_timer1_waves[2] = {{0, 0, 0}, {0, 0, 0}};

/* The half periods of octave 8 in 1/65536 of a cycle, worked out for F_CPU by the compiler;
   an octave down is twice as long. */
#define STEP_OF(octave_8) SONGLIB_TIMER1_VOICES_OCTAVE_8_STEP(F_CPU, octave_8),
static const uint32_t OCTAVE_8_STEPS[12] PROGMEM = {SONGLIB_NOTATION_OCTAVE_8(STEP_OF)};

/* The registers and bits of one compare unit: `b` is 0 for OC1A, 1 for OC1B, a constant
   wherever these are inlined. */
#define COM_BITS(b) ((b) ? (_BV(COM1B1) | _BV(COM1B0)) : (_BV(COM1A1) | _BV(COM1A0)))
#define COM_SET_BITS(b) COM_BITS(b)
#define COM_TOGGLE_BIT(b) ((b) ? _BV(COM1B0) : _BV(COM1A0))
#define INTERRUPT_BIT(b) ((b) ? _BV(OCIE1B) : _BV(OCIE1A))
#define FLAG_BIT(b) ((b) ? _BV(OCF1B) : _BV(OCF1A))
#define FORCE_BIT(b) ((b) ? _BV(FOC1B) : _BV(FOC1A))
#define PIN_BIT(b) ((b) ? OC1B_BIT : OC1A_BIT)

/* A tone of the half period `wave` holds from now: a mark, the pin high, then toggled by the
   unit every half period from a half period on. The pin is handed back to PORTB for the mark
   (the other unit goes on); the next match is set before the unit drives the pin again, so
   that the match of the tone before cannot toggle it; the unit's interrupt, which the mask
   holds back meanwhile, stays on. */
static SONGLIB_INLINE void sound(uint8_t b, const songlib_timer1_wave* wave) {
  uint8_t sreg = SREG, control;
  uint16_t step = wave->step;
  cli();
  control = (uint8_t)(TCCR1A & ~COM_BITS(b));
  TCCR1A = control;
  /* Low for two cycles, then high: the tone starts with a rising edge now. */
  PORTB |= PIN_BIT(b);
  PORTB &= (uint8_t)~PIN_BIT(b);
  PORTB |= PIN_BIT(b);
  if (b) {
    OCR1B = (uint16_t)(TCNT1 + step);
  } else {
    OCR1A = (uint16_t)(TCNT1 + step);
  }
  /* The unit's own output must be high too before it drives the pin: set it with a forced
     match in set mode, then toggle from there. */
  TCCR1A = (uint8_t)(control | COM_SET_BITS(b));
  TCCR1C = FORCE_BIT(b);
  TCCR1A = (uint8_t)(control | COM_TOGGLE_BIT(b));
  songlib_timer1_waves[b].fraction = 0x80; /* a half: each edge rounded to the nearest cycle */
  songlib_timer1_waves[b].step_fraction = wave->step_fraction;
  songlib_timer1_waves[b].step = step;
  /* A match that came before is not this tone's. */
  TIFR1 = FLAG_BIT(b);
  TIMSK1 |= INTERRUPT_BIT(b);
  SREG = sreg;
}

/* Silence from now: the pin handed back to PORTB, the unit's interrupt off. */
static SONGLIB_INLINE void silence(uint8_t b) {
  uint8_t sreg = SREG;
  cli();
  TCCR1A &= (uint8_t)~COM_BITS(b);
  /* High for two cycles, then low: the silence starts with a falling edge now. */
  PORTB &= (uint8_t)~PIN_BIT(b);
  PORTB |= PIN_BIT(b);
  PORTB &= (uint8_t)~PIN_BIT(b);
  TIMSK1 &= (uint8_t)~INTERRUPT_BIT(b);
  SREG = sreg;
}

/* No pitch: what a voice has prepared before its first note; no pitch of the notation is it. */
#define NO_PITCH 0xFF

/* Works the half period of `pitch` out for voice `b`: none (0) for a pause, or any pitch of no
   note, which is silence. */
static SONGLIB_NOINLINE void prepare(songlib_timer1_voices* timer1, uint8_t b, uint8_t pitch) {
  const uint8_t semitone = SONGLIB_PITCH_SEMITONE(pitch);
  const uint8_t octave = SONGLIB_PITCH_OCTAVE(pitch);
  uint32_t step = 0;
  if (semitone < 12 && octave >= 4 && octave <= 8) {
    step = pgm_read_dword(&OCTAVE_8_STEPS[semitone]);
    step = (step + (1UL << (octave - 1))) >> octave;
  }
  timer1->prepared[b].step_fraction = (uint8_t)step;
  timer1->prepared[b].step = (uint16_t)(step >> 8);
  timer1->prepared_pitch[b] = pitch;
}

/* Voice `b`'s prepared pitch from now on, a tone or silence: each voice by itself, so that
   each finds its registers at once. */
static SONGLIB_INLINE void play(const songlib_timer1_voices* timer1, uint8_t b) {
  if (timer1->prepared[b].step != 0) {
    sound(b, &timer1->prepared[b]);
  } else {
    silence(b);
  }
}

static void tone(void* context, uint8_t voice, uint8_t pitch, uint8_t ahead);

/* A pitch due that was not told ahead (a silence at a voice's end): prepared first, and then
   the prepared one played. */
static SONGLIB_NOINLINE void prepare_and_play(songlib_timer1_voices* timer1, uint8_t voice,
                                              uint8_t pitch) {
  prepare(timer1, voice, pitch);
  tone(timer1, voice, pitch, 0);
}

/* A pitch told ahead is prepared then, so that when it is due the tone starts with no call
   and no work but the registers'. */
static void tone(void* context, uint8_t voice, uint8_t pitch, uint8_t ahead) {
  songlib_timer1_voices* timer1 = (songlib_timer1_voices*)context;
  if (voice >= 2) {
    if (voice == 2 && timer1->more.tone != NULL) {
      timer1->more.tone(timer1->more.context, pitch, ahead);
    }
  } else if (ahead) {
    prepare(timer1, voice, pitch);
  } else if (pitch != timer1->prepared_pitch[voice]) {
    prepare_and_play(timer1, voice, pitch);
  } else if (voice == 0) {
    play(timer1, 0);
  } else {
    play(timer1, 1);
  }
}

void songlib_timer1_voices_output_init(songlib_timer1_voices* timer1,
                                       const songlib_tone_output* more,
                                       songlib_voice_output* output) {
  uint8_t b;
  /* The program's SONGLIB_TIMER1_VOICES_INTERRUPTS: without it, no link. */
  songlib_timer1_voices_interrupts();
  TIMSK1 &= (uint8_t) ~(_BV(OCIE1A) | _BV(OCIE1B));
  TCCR1B = 0;
  TCCR1A = 0;
  PORTB &= (uint8_t) ~(OC1A_BIT | OC1B_BIT);
  DDRB |= OC1A_BIT | OC1B_BIT;
  for (b = 0; b < 2; ++b) {
    timer1->prepared_pitch[b] = NO_PITCH;
    timer1->prepared[b].step = 0;
    songlib_timer1_waves[b].step = 0;
  }
  timer1->more.tone = NULL;
  timer1->more.context = NULL;
  if (more != NULL) timer1->more = *more;
  /* Normal mode, counting the CPU clock from 0 to 65535 and round again. */
  TCNT1 = 0;
  TCCR1B = _BV(CS10);
  output->tone = tone;
  output->context = timer1;
}

#endif
