/*
 * Checks how files are read whole and how large byte stores behave. Pipes, devices reached through
 * a link, and folders must each fail at once with the open error and the right system reason.
 * Plain files must read back exactly, whether empty, small or several MiB. TByteBuffer and
 * TLargeArray must keep their contents as they grow from heap memory into a separate mapping, stay
 * zeroed when new, copy independently and leave a moved-from object empty.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "core/base/Errors.h"
#include "core/files/FileIO.h"
#include "core/Picture.h"
#include "core/pixels/LargeArray.h"
#include "support/ScratchDir.h"

namespace glintmend {
namespace {

using testing::TScratchDir;

// Files that are not regular must fail at once, never block or read forever.
TEST(ReadWholeFile, RefusesPipesDevicesAndFoldersWithTheOpenError) {
  TScratchDir dir;
  // Reading a FIFO blocks until a writer appears, and /dev/zero never ends, so both must be
  // refused before any read and report EINVAL.
  ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero.jpg");
  std::filesystem::create_directory(dir / "folder.jpg");
  struct Case { std::string name; int reason; };
  const Case cases[] = {{"pipe.bmp", EINVAL}, {"zero.jpg", EINVAL}, {"folder.jpg", EISDIR}};
  for (const Case& c : cases) {
    try {
      ReadWholeFile(dir / c.name);
      FAIL() << c.name;
    } catch (const EFOpenError& e) {
      // The message joins the quoted-free path, the open-error text and the system text for the
      // reason, with a trailing space.
      EXPECT_EQ(std::string(e.what()),
                "ファイル " + (dir / c.name) + " は開けません。 " + SystemErrorText(c.reason) + " ");
    }
    TPicture picture;
    EXPECT_THROW(picture.LoadFromFile(dir / c.name), EFOpenError) << c.name;
  }
}

TEST(ReadWholeFile, ReadsEmptyAndOrdinaryFiles) {
  TScratchDir dir;
  testing::WriteFile(dir / "empty", "");
  testing::WriteFile(dir / "three", "abc");
  EXPECT_TRUE(ReadWholeFile(dir / "empty").empty());
  EXPECT_EQ(ReadWholeFile(dir / "three"), (std::vector<std::uint8_t>{'a', 'b', 'c'}));

  // Into a byte buffer: small files from the heap, large ones mapped apart.
  std::string large(5 << 20, 'x');
  // A stride just short of 4096 puts each marked byte at a different offset in each 4096-byte
  // block. A lost, repeated or shifted block then changes the content.
  for (std::size_t i = 0; i < large.size(); i += 4093) large[i] = char(i / 4093);
  testing::WriteFile(dir / "large", large);
  TByteBuffer buffer;
  // The order takes the same buffer from small to large to empty and back to small, so it must
  // shrink and regrow without stale bytes.
  for (const char* name : {"three", "large", "empty", "three"}) {
    ReadWholeFile(dir / name, buffer);
    EXPECT_EQ(std::string(buffer.data(), buffer.data() + buffer.size()), testing::ReadFile(dir / name)) << name;
  }
}

TEST(ByteBuffer, KeepsItsBytesWhileGrowingFromTheHeapIntoAMapping) {
  TByteBuffer buffer;
  buffer.resize(1000);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer.data()[i] = std::uint8_t(i * 7);
  // 3 MiB and then 9 MiB take the buffer past the heap size, and the first 1000 bytes and the last
  // byte written must survive both moves.
  buffer.resize(3 << 20);
  buffer.data()[buffer.size() - 1] = 42;
  buffer.resize(9 << 20);
  for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(buffer.data()[i], std::uint8_t(i * 7)) << i;
  EXPECT_EQ(buffer.data()[(3 << 20) - 1], 42);
  TByteBuffer moved = std::move(buffer);
  EXPECT_EQ(moved.size(), std::size_t(9) << 20);
  EXPECT_EQ(moved.data()[999], std::uint8_t(999 * 7));
  // The moved-from buffer must report size 0.
  EXPECT_EQ(buffer.size(), 0u);
}

// Small from the heap, large mapped apart: zeroed either way, a copy its own.
TEST(LargeArray, IsZeroedAndCopiesAreItsOwn) {
  for (const std::size_t size : {std::size_t(0), std::size_t(1000), std::size_t(3) << 20}) {
    SCOPED_TRACE(size);
    TLargeArray<std::uint16_t> array(size);
    ASSERT_EQ(array.size(), size);
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(array[i], 0) << i;
    for (std::size_t i = 0; i < size; ++i) array[i] = std::uint16_t(i * 7);
    // The source is changed after the copy, so the copy must hold its own storage and not share
    // the source's.
    TLargeArray<std::uint16_t> copy = array;
    if (size > 0) array[size - 1] = 1;
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(copy[i], std::uint16_t(i * 7)) << i;
    const TLargeArray<std::uint16_t> moved = std::move(copy);
    EXPECT_EQ(moved.size(), size);
    // The moved-from array must report size 0 at every size, including 0.
    EXPECT_EQ(copy.size(), 0u);
  }
}

}  // namespace
}  // namespace glintmend
