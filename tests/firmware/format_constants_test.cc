// The library format is written down twice, for the tools (src/library/library_format.h) and
// for the firmware reader (firmware/src/songlib_reader.h), which builds without the tools'
// headers: here the two are held to each other.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "library/library_format.h"
#include "songlib_reader.h"

namespace songpack {
namespace {

static_assert(DIRECTORY_SLOTS == SONGLIB_READER_SLOTS, "the slots of the directory");
static_assert(ENTRY_SIZE == SONGLIB_READER_SLOT_SIZE, "the size of a slot");
static_assert(NAME_FIELD_SIZE == SONGLIB_READER_NAME_SIZE, "the size of a name");
static_assert(HEADER_SIZE == SONGLIB_READER_DIRECTORY_SIZE, "the size of the directory");
static_assert(OFFSET_FIELD_AT == SONGLIB_READER_OFFSET_AT, "where a slot's offset is");
static_assert(LENGTH_FIELD_AT == SONGLIB_READER_LENGTH_AT, "where a slot's length is");
static_assert(sizeof(songlib_song::name) == NAME_FIELD_SIZE, "a song's name, zero byte and all");

// The limits: what a slot can say is what the reader's song holds, and a device's position (16
// bits, where the tools count 32) reaches the longest text's every byte and the end after it,
// which it marks with the highest value.
TEST(FormatConstantsTest, TheReaderHoldsWhatASlotCanSay) {
  EXPECT_EQ(MAX_OFFSET, std::numeric_limits<decltype(songlib_song::offset)>::max());
  EXPECT_EQ(MAX_LENGTH, std::numeric_limits<decltype(songlib_song::length)>::max());
  EXPECT_LT(MAX_TEXT_SIZE, uint64_t{std::numeric_limits<uint16_t>::max()});
  EXPECT_EQ(NAME_TEXT_SIZE + 1, uint64_t{SONGLIB_READER_NAME_SIZE});
}

}  // namespace
}  // namespace songpack
