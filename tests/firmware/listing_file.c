/* listing_file: see listing_file.h. */
#include "listing_file.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int read_listing(const char* path, Listing* listing) {
  FILE* file = fopen(path, "r");
  char line[128];
  memset(listing, 0, sizeof *listing);
  if (file == NULL) return -1;
  while (fgets(line, sizeof line, file) != NULL) {
    ListedNote note;
    double start_ms, length_ms;
    if (sscanf(line, "%lf %lf %lf", &start_ms, &length_ms, &note.frequency) != 3) continue;
    note.start_us = start_ms * 1000;
    note.length_us = length_ms * 1000;
    listing->notes = realloc(listing->notes, (listing->count + 1) * sizeof *listing->notes);
    if (listing->notes == NULL) abort();
    listing->notes[listing->count++] = note;
  }
  fclose(file);
  return listing->count > 0 ? 0 : -1;
}

double equal_tempered(double hertz, int* octave) {
  long from_a4 = lround(12 * log2(hertz / 440.0));
  *octave = (int)((from_a4 + 57) / 12);
  return 440.0 * pow(2.0, from_a4 / 12.0);
}

double cents_off(double measured, double wanted) { return 1200.0 * fabs(log2(measured / wanted)); }
