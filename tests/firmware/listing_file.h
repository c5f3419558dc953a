/* A song's note listing as `songlib render --notes` prints it (START LENGTH FREQUENCY:
   milliseconds, milliseconds, hertz), read back for the simulator harnesses, and the
   equal-tempered pitch they hold each note to. */
#ifndef LISTING_FILE_H
#define LISTING_FILE_H

#include <stddef.h>

typedef struct {
  double start_us;
  double length_us;
  double frequency; /* hertz, 0 for a pause */
} ListedNote;

typedef struct {
  ListedNote* notes; /* the caller frees it */
  size_t count;
} Listing;

/* Reads the listing at `path`: 0, or -1 when it cannot be read or holds no note. */
int read_listing(const char* path, Listing* listing);

/* The equal-tempered frequency nearest `hertz`, and its octave as the notation counts them. */
double equal_tempered(double hertz, int* octave);

/* How far `measured` is from `wanted`, in cents, in size. */
double cents_off(double measured, double wanted);

#endif
