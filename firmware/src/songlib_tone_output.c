/* songlib_tone_output: see songlib_tone_output.h. */
#include "songlib_tone_output.h"

void songlib_tone_output_callback(songlib_tone_output* output, songlib_tone_fn tone,
                                  void* context) {
  output->tone = tone;
  output->context = context;
}
