/*
 * Turns the platform's storage cards into list rows, a summary and the end of the report.
 * CollectStorageCards reads the cards, derives their figures, adds one row of texts per card and
 * then sums those texts, so the columns must be set up before it runs. CollectStorageCardList does
 * both steps in that order for a report without a page. Sorting compares the exact figures kept in
 * the records, while the summary works from the rounded texts.
 */
#include "modules/hardware/storage_cards.h"

#include <cwchar>

#include "framework/column_set.h"
#include "modules/hardware/hardware_modules.h"
#include "platform/device_image.h"
#include "platform/filesystem.h"
#include "platform/format.h"
#include "platform/storage_card.h"
#include "platform/text.h"
#include "report/report_writer.h"

namespace korvane {
namespace {

// A power of two is exact in single precision, so this factor adds no rounding of its own; only
// the conversion of the byte count to float can round.
constexpr float kBytesToMegabytes = 1.0f / 1048576.0f;

// The figure a megabyte text shows, read back as the summary adds it.
double ShownMegabytes(const std::wstring& text) { return std::wcstod(text.c_str(), nullptr); }

// The width of four pads small figures with a space, as in " 0.0MB". ShownMegabytes can still read
// the text, because wcstod skips leading white space and stops at the M.
std::wstring MegabytesOf(double megabytes) { return ce::Format(L"%4.1fMB", {megabytes}); }

// Compares instead of subtracting: the sizes are unsigned 64-bit, so a difference could wrap and
// would not fit an int.
template <class T>
int Three(T a, T b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

// The cards the platform reports, in enumeration order, with their space.
std::vector<StorageCardInfo> ReadCards(ce::StorageCards& cards, ce::FileSystem& fs) {
  std::vector<ce::WIN32_FIND_DATA> found;
  ce::WIN32_FIND_DATA data;
  ce::FlashCardFind find = cards.FindFirstFlashCard(data);
  // A first result with an empty name counts as no card at all, and the enumeration is not
  // continued.
  if (find && data.cFileName[0] != L'\0') {
    found.push_back(data);
    while (cards.FindNextFlashCard(find, data)) found.push_back(data);
  }
  std::vector<StorageCardInfo> infos;
  for (const auto& card : found) {
    const std::wstring name = card.cFileName;
    // The card is addressed as a folder in the root: "Storage Card" becomes "\Storage Card".
    const auto space = fs.GetDiskFreeSpaceEx(L"\\" + name);
    if (!space) continue;  // a card whose space cannot be read is left out
    infos.push_back(MakeStorageCardInfo(name, space->total_bytes, space->free_bytes_available));
  }
  return infos;
}

// The texts must stand in StorageField order, because Summarise fetches them by those field
// numbers.
std::vector<std::wstring> CellTexts(const StorageCardInfo& card) {
  return {card.name, MegabyteText(card.total), MegabyteText(card.free), MegabyteText(card.used),
          ce::Format(L"%d%%", {card.usedPercent})};
}

bool IsColumn(const RowModel& model, int field) {
  for (int shown : model.ColumnMap())
    if (shown == field) return true;
  return false;
}

// Adds the rounded figures so that the sums agree with the visible rows: two cards of 1.04 MB each
// show 1.0MB and add up to 2.0MB, not 2.1MB. A field that is not a column keeps a sum of zero, and
// without the Total or Used column the percentage is 0 as well. The percentage is cut, not
// rounded: 10.0 of 30.0 gives 33.
StorageSummary Summarise(const StorageRowModel& model) {
  double total = 0, used = 0, free = 0;
  for (std::size_t r = 0; r < model.RowCount(); ++r) {
    if (IsColumn(model, kCardTotal)) total += ShownMegabytes(model.FieldText(r, kCardTotal));
    if (IsColumn(model, kCardFree)) free += ShownMegabytes(model.FieldText(r, kCardFree));
    if (IsColumn(model, kCardUsed)) used += ShownMegabytes(model.FieldText(r, kCardUsed));
  }
  StorageSummary s;
  s.total = MegabytesOf(total);
  s.used = MegabytesOf(used);
  s.free = MegabytesOf(free);
  s.count = ce::Format(L"%d", {static_cast<int>(model.RowCount())});
  // Without any card space there is nothing in use.
  s.usedPercent = total > 0 ? static_cast<int>(used / total * 100.0) : 0;
  s.caption = ce::Format(L"%d%% used", {s.usedPercent});
  return s;
}

// Takes the text by value because the escape functions change their argument in place; the summary
// itself stays unescaped for the page.
std::wstring Escaped(std::wstring text, void (*escape)(std::wstring&)) {
  escape(text);
  return text;
}

std::wstring HtmlSummary(const StorageSummary& s) {
  auto cell = [](const std::wstring& text) { return Escaped(text, EscapeHtml); };
  std::wstring text =
      L"<p><b><u>Summary</u></b>\r\n<br><table border=\"0\" cellpadding=\"5\" cellspacing=\"0\">"
      L"\r\n<tr><td>No. of storage card:</td><td>" +
      cell(s.count) + L"</td></tr>\r\n";
  text += L"<tr><td>Total space:</td><td>" + cell(s.total) +
          L"</td></tr>\r\n<tr><td>Used space:</td><td>" + cell(s.used) + L"</td></tr>\r\n";
  text += L"<tr><td>Free space:</td><td>" + cell(s.free) +
          L"</td></tr>\r\n<tr><td>Used (%)</td><td>" + cell(s.caption) +
          L"</td></tr>\r\n</table>\r\n";
  // Closes the whole document, so nothing may be written after the summary.
  return text + L"\r\n</body>\r\n</html>";
}

std::wstring XmlSummary(const StorageSummary& s) {
  auto value = [](const std::wstring& text) { return Escaped(text, EscapeXml); };
  // The closing root tag follows the summary row, so this too has to be the last part of the
  // report.
  return L"<row name=\"Summary\" total=\"" + value(s.total) + L"\" used=\"" + value(s.used) +
         L"\" free=\"" + value(s.free) + L"\" usedpercent=\"" + value(s.caption) + L"\"/>" + L"</" +
         XmlRootName() + L">";
}

}  // namespace

StorageCardInfo MakeStorageCardInfo(std::wstring name, std::uint64_t total, std::uint64_t free) {
  StorageCardInfo card;
  card.name = std::move(name);
  card.total = total;
  // Free space above the total is cut to the total; otherwise the unsigned subtraction below would
  // wrap to a huge used figure.
  card.free = free <= total ? free : total;
  card.used = card.total - card.free;
  // The cast drops the fraction: 665 used of 1000 is 66 percent. A total of zero is caught first,
  // as it would divide by zero.
  card.usedPercent =
      total > 0
          ? static_cast<int>(static_cast<float>(card.used) / static_cast<float>(total) * 100.0f)
          : 0;
  return card;
}

std::wstring MegabyteText(std::uint64_t bytes) {
  // For example, 1610612736 bytes give 1536.0MB.
  const float megabytes = static_cast<float>(bytes) * kBytesToMegabytes;
  return MegabytesOf(megabytes);
}

void SetUpStorageColumns(RowModel& model, std::wstring_view order) {
  SetUpColumnsFrom(model, *StorageCardModule().columns, order);
}

// With either pointer null the list is emptied and the summary shows a count of 0 and zero sums,
// not the initial "(n/a)".
void CollectStorageCards(StorageCardList& list, ce::StorageCards* cards, ce::FileSystem* fs) {
  list.model.Clear();
  if (cards && fs)
    for (StorageCardInfo& card : ReadCards(*cards, *fs)) {
      // The texts are made before the card is moved into its record, since the move may leave the
      // name empty.
      std::vector<std::wstring> cells = CellTexts(card);
      list.model.AddRecord(std::make_unique<StorageCardInfo>(std::move(card)), std::move(cells), 0);
    }
  list.summary = Summarise(list.model);
}

std::unique_ptr<StorageCardList> CollectStorageCardList(ce::DeviceImage& image) {
  auto list = std::make_unique<StorageCardList>();
  // Must precede the collecting, whose summary looks at the column map.
  SetUpStorageColumns(list->model,
                      StoredColumnOrder(&image.GetRegistry(), *StorageCardModule().columns));
  CollectStorageCards(*list, &image.GetStorageCards(), &image.GetFileSystem());
  return list;
}

int CompareStorageCards(int field, const StorageCardInfo& a, const StorageCardInfo& b) {
  const int byName = ce::CompareNoCase(a.name, b.name);
  // Equal figures fall back to the name, so two cards that are both 50 percent full still have a
  // defined order.
  auto orName = [byName](int c) { return c != 0 ? c : byName; };
  switch (field) {
    case kCardTotal:
      return orName(Three(a.total, b.total));
    case kCardFree:
      return orName(Three(a.free, b.free));
    case kCardUsed:
      return orName(Three(a.used, b.used));
    case kCardUsedPercent:
      return orName(Three(a.usedPercent, b.usedPercent));
    default:
      return byName;
  }
}

void SortStorageCards(StorageRowModel& model, int field, int direction) {
  model.Sort([field](const StorageCardInfo& a,
                     const StorageCardInfo& b) { return CompareStorageCards(field, a, b); },
             direction);
}

std::wstring StorageReportText(const StorageCardList& list, int format, const std::wstring& title) {
  const std::wstring rows = ListReportText(list.model, title, kStorageRowElement, format, false);
  // Any format other than kReportXml gets the HTML summary.
  return rows + (format == kReportXml ? XmlSummary(list.summary) : HtmlSummary(list.summary));
}

}  // namespace korvane
