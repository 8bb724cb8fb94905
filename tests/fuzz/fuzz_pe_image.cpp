// DLLs and EXEs of the device are read for their headers, versions and
// icons. Everything the reader hands out must lie inside the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/icon.h"
#include "platform/pe_image.h"
#include "platform/version_info.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Tests two separate routes to each resource's bytes, ResourceData and RvaToOffset. Either may
// refuse a resource, and only an answer that is given gets checked.
void CheckResources(const ce::PeImage& image) {
  const auto& bytes = image.Bytes();
  for (const ce::PeResource& res : image.Resources()) {
    const auto data = image.ResourceData(res);
    if (data) {
      FUZZ_CHECK(data->size() == res.size);
      FUZZ_CHECK(fuzz::Within(data->data(), data->size(), bytes.data(), bytes.size()));
    }
    const auto offset = image.RvaToOffset(res.data_rva, res.size);
    // Testing the offset first keeps the subtraction from wrapping, and no sum is formed that
    // could overflow. In a 100-byte file, offset 90 allows a size of up to 10.
    if (offset) FUZZ_CHECK(*offset <= bytes.size() && res.size <= bytes.size() - *offset);
  }
}

void CheckIcons(const ce::PeImage& image) {
  const int groups = ce::CountIconGroups(image);
  FUZZ_CHECK(groups >= 0);
  // However many groups the file claims, at most three are extracted, which bounds the work per
  // input.
  for (int i = 0; i < std::min(groups, 3); ++i) {
    for (int size : {16, 32}) {
      const auto icon = ce::ExtractIcon(image, i, size);
      if (!icon) continue;
      FUZZ_CHECK(icon->width == size && icon->height == size);
      FUZZ_CHECK(icon->rgba.size() == static_cast<std::size_t>(size) * size * 4);
    }
  }
}

// The file handed out a piece at a time, as a walk's reader would.
class MemoryFile : public ce::FileReader {
 public:
  // Keeps a view, not a copy, so the bytes must outlive the reader.
  explicit MemoryFile(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
  std::optional<std::vector<std::uint8_t>> ReadAt(std::uint64_t offset,
                                                  std::size_t length) override {
    // At or past the end the result is an empty vector, not nullopt. Returning here also keeps the
    // offset valid for subspan.
    if (offset >= m_bytes.size()) return std::vector<std::uint8_t>();
    const auto piece = m_bytes.subspan(static_cast<std::size_t>(offset));
    // A read that crosses the end comes back short: 20 bytes asked at offset 90 of 100 give 10.
    return std::vector<std::uint8_t>(piece.begin(), piece.begin() + std::min(length, piece.size()));
  }
  std::uint64_t Size() const override { return m_bytes.size(); }

 private:
  std::span<const std::uint8_t> m_bytes;
};

// Reading only the start of the file must find what the whole file gives.
void CheckFileReading(std::span<const std::uint8_t> file) {
  MemoryFile reader(file);
  FUZZ_CHECK(ce::VersionBlockOfFile(reader) == ce::VersionBlockOfImage(file));
  const std::optional<ce::PeImage> image = ce::PeImage::Parse(file);
  // When Parse refuses the file, the piecewise reader must find no version resources either.
  FUZZ_CHECK(ce::VersionResourcesOfFile(reader) ==
             (image ? ce::ReadVersionResources(*image) : std::vector<ce::VersionData>()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  // Runs before the early return below, so refused files are compared too.
  CheckFileReading(file);
  std::string why;
  const auto image = ce::PeImage::Parse(file, &why);
  if (!image) {
    FUZZ_CHECK(!why.empty());
    FUZZ_CHECK(!ce::VersionBlockOfImage(file));
    return 0;
  }
  FUZZ_CHECK(image->Bytes().size() == size);
  CheckResources(*image);
  (void)ce::ReadVersionResources(*image);
  CheckIcons(*image);

  const auto block = ce::VersionBlockOfImage(file);
  if (block) {
    FUZZ_CHECK(ce::GetFileVersionInfoSize(file) == block->size());
    (void)ce::ParseVersionBlock(*block);
  }
  return 0;
}
