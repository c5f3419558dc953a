/* songlib_rp2040_pwm: see songlib_rp2040_pwm.h. */
#include "songlib_rp2040_pwm.h"

#define MIN_DIVIDER 16u   /* 1.0 */
#define MAX_DIVIDER 4095u /* 255.9375 */
#define MIN_COUNTS 4u     /* a high half and a low half of two counts or more */
#define MAX_COUNTS 65536u /* TOP + 1 */
/* The slice changes a note only as its counter counts, so a count is how late a change can
   come: dividers up to 24.0 (a count of 24 cycles), or up to twice the smallest that reaches
   the frequency where that is more, cost at most 0.0005 cent on a note of octaves 1 to 8
   against any divider. */
#define SHORT_COUNT_DIVIDER 384u

/* The error of `counts` * `divider` from the exact period, as a multiple of one 16th of a cycle
   over frequency_chz: |counts * divider * frequency_chz - clk_sys_hz * 1600|, exact. */
static uint64_t period_error(uint32_t counts, uint32_t divider, uint32_t frequency_chz,
                             uint64_t exact) {
  uint64_t product = (uint64_t)(counts * divider) * frequency_chz;
  return product > exact ? product - exact : exact - product;
}

uint8_t songlib_rp2040_pwm_choose(uint32_t clk_sys_hz, uint32_t frequency_chz,
                                  songlib_rp2040_pwm_setting* setting) {
  /* A period is clk_sys_hz * 1600 / frequency_chz 16ths of a cycle: `exact` over the frequency. */
  const uint64_t exact = (uint64_t)clk_sys_hz * 1600u;
  uint64_t best_error = UINT64_MAX;
  uint32_t scaled, best_scaled_error = UINT32_MAX, divider, last;
  uint8_t shift = 0, found = 0;
  if (frequency_chz == 0) return 0;
  /* Outside 4 cycles to 65536 counts of the largest divider, no setting comes near. */
  if (exact < (uint64_t)MIN_COUNTS * MIN_DIVIDER * frequency_chz ||
      exact > (uint64_t)MAX_COUNTS * MAX_DIVIDER * frequency_chz) {
    return 0;
  }
  /* The period in 16ths of a cycle with `shift` bits of fraction, below 2^31: each divider then
     costs one 32-bit division, and the exact error is only worked out for a setting that may
     beat the best, since `scaled` is short of the exact value by less than 1. */
  while (shift < 8 && (exact << (shift + 1)) / frequency_chz < 0x80000000u) ++shift;
  scaled = (uint32_t)((exact << shift) / frequency_chz);
  divider = (scaled >> shift) / MAX_COUNTS; /* fewer would need more than 65536 counts */
  if (divider < MIN_DIVIDER) divider = MIN_DIVIDER;
  last = divider * 2 > SHORT_COUNT_DIVIDER ? divider * 2 : SHORT_COUNT_DIVIDER;
  if (last > MAX_DIVIDER) last = MAX_DIVIDER;
  for (; divider <= last; ++divider) {
    const uint32_t step = divider << shift;
    const uint32_t below = scaled / step;
    uint32_t counts;
    if (below + 1 < MIN_COUNTS) break; /* and so for every larger divider */
    /* The counts on either side of the exact period. */
    for (counts = below; counts <= below + 1; ++counts) {
      uint32_t product, scaled_error;
      uint64_t error;
      if (counts < MIN_COUNTS || counts > MAX_COUNTS) continue;
      product = counts * step;
      scaled_error = product > scaled ? product - scaled : scaled - product;
      /* Worse by more than the fraction `scaled` lacks, on both: worse, exactly. */
      if (found && scaled_error > best_scaled_error + 2) continue;
      error = period_error(counts, divider, frequency_chz, exact);
      if (error < best_error) {
        best_error = error;
        best_scaled_error = scaled_error;
        setting->divider = (uint16_t)divider;
        setting->top = (uint16_t)(counts - 1);
        found = 1;
      }
    }
  }
  return found;
}

#if defined(SONGLIB_RP2040_PWM_OUTPUT)

/* The registers, from the RP2040 datasheet. */
#define REGISTER(address) (*(volatile uint32_t*)(address))
#define IO_BANK0_GPIO_CTRL(gpio) REGISTER(0x40014004u + 8u * (gpio))
#define GPIO_FUNCSEL_PWM 4u
#define GPIO_OUTOVER_HIGH (3u << 8)
#define PWM_BASE 0x40050000u
#define PWM_SLICE_SIZE 0x14u
#define PWM_INTR REGISTER(PWM_BASE + 0xa4u)
/* A slice's registers, in words from its CSR. */
#define CSR 0
#define DIV 1
#define CTR 2
#define CC 3
#define TOP 4
#define CSR_EN 1u

/* The cycles of clk_sys from reading the counter to the write that must come before the
   slice's next edge or wrap, as gcc -Os compiles the code, about twice over: the first write
   (holding the pin high, or putting the wrap off), and writing the counter for the wrap (the
   last GUARD_DIV_CYCLES of them from writing DIV). Code built without optimization takes
   longer. */
#define GUARD_HIGH_CYCLES 32u
#define GUARD_LOW_CYCLES 96u
#define GUARD_DIV_CYCLES 24u
/* And from reading the counter to the end of writing what a later wrap is to latch. */
#define GUARD_PENDING_CYCLES 64u
/* Reads of the counter before the back end goes ahead anyway: only a wave whose halves are
   shorter than the guards, far above hearing, has no count clear of its edges. */
#define MAX_READS 256u

#if defined(__GNUC__)
#define SONGLIB_NOINLINE __attribute__((noinline))
#else
#define SONGLIB_NOINLINE
#endif

#define SLICE(pwm) ((volatile uint32_t*)(pwm)->slice)

/* Takes in what the slice latched at a wrap since the last look. */
static void take_latched(songlib_rp2040_pwm* pwm) {
  if (pwm->pending && (PWM_INTR & pwm->slice_bit)) {
    pwm->top = pwm->pending_top;
    pwm->compare = pwm->pending_compare;
    pwm->pending = 0;
  }
}

/* The CC register with `compare` for the pin's channel: the upper half for B, the lower for A. */
static uint32_t cc_word(const songlib_rp2040_pwm* pwm, uint16_t compare) {
  return (pwm->gpio & 1u) ? (uint32_t)compare << 16 : compare;
}

/* Writes TOP and the compare value, to be latched at the next wrap, which is not yet. */
static void write_pending(songlib_rp2040_pwm* pwm, uint16_t top, uint16_t compare) {
  volatile uint32_t* slice = SLICE(pwm);
  slice[TOP] = top;
  slice[CC] = cc_word(pwm, compare);
  PWM_INTR = pwm->slice_bit;
  pwm->pending_top = top;
  pwm->pending_compare = compare;
  pwm->pending = 1;
}

/* Waits a count into the period the counter wrapped to, from `counter`, which is before the
   wrap or at its count: a read of 0 may come just before the wrap. */
static void wait_past_wrap(volatile uint32_t* slice, uint32_t counter) {
  if (counter != 0) {
    while (slice[CTR] >= counter) {
    }
  }
  while (slice[CTR] == 0) {
  }
}

/* The pin's level, with a tone still pending that the next wrap latches: once the slice's
   next edge, and its wrap, are far enough off for the change to be made before them. */
SONGLIB_NOINLINE static uint8_t level_with_pending(songlib_rp2040_pwm* pwm) {
  volatile uint32_t* const slice = SLICE(pwm);
  uint8_t high = 0;
  uint16_t reads;
  for (reads = 0; reads < MAX_READS; ++reads) {
    uint32_t counter, compare;
    take_latched(pwm);
    counter = slice[CTR];
    /* It wrapped after the look: the counter is the new period's. */
    if (pwm->pending && (PWM_INTR & pwm->slice_bit)) continue;
    compare = pwm->compare;
    high = counter < compare;
    if (counter == 0 || counter == compare) continue;
    if (high ? compare - counter > pwm->prepared_guard_high
             : pwm->top + 1u - counter > pwm->prepared_guard_low) {
      break;
    }
  }
  return high;
}

/* How a tone starts: after a high half, after a low half, or after silence. */
enum { FROM_HIGH, FROM_LOW, FROM_SILENCE };

/* Ends the period in progress and starts the prepared tone's, in the level the pin is at. The
   level comes from the counter, not the pin, which lags it by a synchronizer; at an edge's own
   count the edge may be just ahead, so it counts as near. Between reading the counter and the
   first write comes the least it can, all worked out beforehand. Nearer a falling edge than
   that, the change is made as the edge passes; nearer the wrap, just after it. A wrap a few
   counts off, which would latch what is being written, is put off: the low half, or the
   silent period, starts again from where it is, at no edge.

   The period in progress ends at the counter's next count. After a high half, the pin is held
   high while the counter jumps to TOP (which would drop it for a count) and the tone's period
   follows; after a low half, a first period as long as the tone's low half, low throughout,
   comes first; after silence, the tone's period starts with its rising edge. */
static void sound(songlib_rp2040_pwm* pwm) {
  volatile uint32_t* const slice = SLICE(pwm);
  uint32_t counter, compare, latched_top;
  uint8_t from, first_period_written = 0;
  /* Most notes: what was pending latched long ago, and the counter clear of edges. */
  if (pwm->pending && (PWM_INTR & pwm->slice_bit)) {
    pwm->top = pwm->pending_top;
    pwm->compare = pwm->pending_compare;
    pwm->pending = 0;
  }
  /* A silence still to be latched changes nothing before the wrap, which the change comes
     before: the period running now is the one to end. A tone still to be latched is not. */
  if (pwm->pending && pwm->pending_compare != 0) {
    from = level_with_pending(pwm) ? FROM_HIGH : FROM_LOW;
  } else {
    counter = slice[CTR];
    compare = pwm->compare;
    from = counter < compare ? FROM_HIGH : FROM_LOW;
    if (compare == 0) {
      slice[CTR] = 0; /* silent: the wrap put off, at no edge either way */
      from = FROM_SILENCE;
    } else if (counter == 0) {
      wait_past_wrap(slice, 0);
      from = FROM_HIGH;
    } else if (from == FROM_HIGH) {
      if (compare - counter <= pwm->prepared_guard_high) {
        /* The first low period is written now, for the wrap is a low half off, and the
           change made once the falling edge is read as past. */
        slice[TOP] = pwm->prepared_bridge_top;
        slice[CC] = 0;
        first_period_written = 1;
        while (slice[CTR] < compare) {
        }
        from = FROM_LOW;
      }
    } else if (counter == compare) {
      while (slice[CTR] == compare) {
      }
    } else if (pwm->top + 1u - counter <= pwm->prepared_guard_low) {
      if (pwm->top + 1u - counter > pwm->prepared_guard_high) {
        slice[CTR] = compare;
      } else {
        wait_past_wrap(slice, counter);
        from = FROM_HIGH;
      }
    }
  }
  if (from == FROM_LOW) {
    if (!first_period_written) {
      slice[TOP] = pwm->prepared_bridge_top;
      slice[CC] = 0;
    }
    slice[DIV] = pwm->prepared.divider;
  } else {
    if (from == FROM_HIGH) REGISTER(pwm->gpio_ctrl) = GPIO_FUNCSEL_PWM | GPIO_OUTOVER_HIGH;
    slice[DIV] = pwm->prepared.divider;
    slice[TOP] = pwm->prepared.top;
    slice[CC] = pwm->prepared_cc;
  }
  /* At TOP, the counter wraps at its next count, and the slice latches what was written. */
  slice[CTR] = latched_top = pwm->top;
  pwm->divider = pwm->prepared.divider;
  pwm->pending = 0;
  wait_past_wrap(slice, latched_top);
  if (from == FROM_LOW) {
    pwm->top = pwm->prepared_bridge_top;
    pwm->compare = 0;
    write_pending(pwm, pwm->prepared.top, pwm->prepared_compare);
  } else {
    if (from == FROM_HIGH) REGISTER(pwm->gpio_ctrl) = GPIO_FUNCSEL_PWM;
    pwm->top = pwm->prepared.top;
    pwm->compare = pwm->prepared_compare;
  }
}

/* The pin goes low when the high half in progress ends, and stays low: CC is written for the
   next wrap, once that wrap is far enough off not to latch half of what is written. */
static void silence(songlib_rp2040_pwm* pwm) {
  volatile uint32_t* const slice = SLICE(pwm);
  const uint32_t guard = (GUARD_PENDING_CYCLES * 16u + pwm->divider - 1u) / pwm->divider;
  uint16_t reads;
  for (reads = 0; reads < MAX_READS; ++reads) {
    uint32_t counter;
    take_latched(pwm);
    counter = slice[CTR];
    if (pwm->pending && (PWM_INTR & pwm->slice_bit)) continue;
    if (counter != 0 && pwm->top + 1u - counter > guard) break;
  }
  write_pending(pwm, pwm->pending ? pwm->pending_top : pwm->top, 0);
}

static void prepare_pitch(songlib_rp2040_pwm* pwm, uint8_t pitch) {
  const uint32_t frequency_chz = songlib_notation_frequency_chz(
      (int8_t)SONGLIB_PITCH_SEMITONE(pitch), SONGLIB_PITCH_OCTAVE(pitch));
  uint32_t divider;
  pwm->prepared_pitch = pitch;
  pwm->prepared_ok = songlib_rp2040_pwm_choose(pwm->clk_sys_hz, frequency_chz, &pwm->prepared);
  if (!pwm->prepared_ok) return;
  pwm->prepared_compare = (uint16_t)((pwm->prepared.top + 1u) / 2u);
  pwm->prepared_cc = cc_word(pwm, pwm->prepared_compare);
  pwm->prepared_bridge_top = (uint16_t)(pwm->prepared.top - pwm->prepared_compare);
  /* The counts the counter may run on while the back end reads it and makes the writes that
     must come before the slice's next edge: at the divider now, and before the wrap at the new
     one from the DIV write on, since DIV takes effect at once. The counter is read up to a
     count behind where it is, hence the comparisons with a count to spare. */
  divider = pwm->divider;
  pwm->prepared_guard_high = (uint16_t)((GUARD_HIGH_CYCLES * 16u + divider - 1u) / divider);
  pwm->prepared_guard_low =
      (uint16_t)(((GUARD_LOW_CYCLES - GUARD_DIV_CYCLES) * 16u * pwm->prepared.divider +
                  GUARD_DIV_CYCLES * 16u * divider + divider * pwm->prepared.divider - 1u) /
                 (divider * pwm->prepared.divider));
}

/* A note ahead is worked out now; a note due is played from what was worked out. */
static void tone(void* context, uint8_t pitch, uint8_t ahead) {
  songlib_rp2040_pwm* pwm = (songlib_rp2040_pwm*)context;
  if (ahead) {
    prepare_pitch(pwm, pitch);
    return;
  }
  /* Unprepared, it has to be worked out now, and the tone starts late. */
  if (pitch != pwm->prepared_pitch) prepare_pitch(pwm, pitch);
  if (pwm->prepared_ok) {
    sound(pwm);
  } else {
    silence(pwm);
  }
}

void songlib_rp2040_pwm_output_init(songlib_rp2040_pwm* pwm, songlib_tone_output* output,
                                    uint8_t gpio, uint32_t clk_sys_hz) {
  volatile uint32_t* slice;
  pwm->gpio = gpio;
  pwm->clk_sys_hz = clk_sys_hz;
  pwm->slice = PWM_BASE + PWM_SLICE_SIZE * ((gpio >> 1) & 7u);
  pwm->slice_bit = (uint8_t)(1u << ((gpio >> 1) & 7u));
  pwm->gpio_ctrl = (uint32_t)&IO_BANK0_GPIO_CTRL(gpio);
  pwm->prepared_pitch = SONGLIB_PITCH(SONGLIB_PAUSE, 0);
  pwm->prepared_ok = 0;
  slice = SLICE(pwm);
  /* Silent, free-running, counting every cycle. DIV is written while the slice runs: the
     rp2040js emulator (1.4.3) restarts the counter of a stopped slice when DIV is written. */
  slice[CSR] = 0;
  slice[CTR] = 0;
  slice[CSR] = CSR_EN;
  slice[DIV] = MIN_DIVIDER;
  pwm->divider = MIN_DIVIDER;
  write_pending(pwm, MAX_COUNTS - 1u, 0);
  /* What an earlier user left latched lasts until the next wrap. */
  while (!(PWM_INTR & pwm->slice_bit)) {
  }
  take_latched(pwm);
  REGISTER(pwm->gpio_ctrl) = GPIO_FUNCSEL_PWM;
  songlib_tone_output_callback(output, tone, pwm);
}

#endif
