/* songlib_voice_output: see songlib_voice_output.h. */
#include "songlib_voice_output.h"

void songlib_voice_output_callback(songlib_voice_output* output, songlib_voice_tone_fn tone,
                                   void* context) {
  output->tone = tone;
  output->context = context;
}
