/*
 * Fills the sample device with pictures, sounds, videos, documents, database volume files and a
 * browser profile, all written through the SampleContext. Table rows pass through WriteMediaFile
 * to MediaBytes, which puts a format signature in front of pseudo-random filler. The filler is
 * seeded from a hash of a path or from a fixed number, so no clock or random source enters and a
 * repeated run yields the same bytes. WriteMedia and WriteBrowserData share the byte builders but
 * no state, and only WriteMedia reacts to the scale.
 */
#include "sample/sample_media.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "sample/sample_programs.h"

namespace kvgen::sample {
namespace {

// This is the 32-bit FNV-1a scheme applied to whole wide characters instead of single bytes. The
// multiplication wraps modulo 2^32 on purpose. The result only seeds filler, but changing the
// function changes the content of every file seeded with it.
std::uint32_t Hash(std::wstring_view text) {
  std::uint32_t h = 2166136261u;
  for (wchar_t c : text) h = (h ^ static_cast<std::uint32_t>(c)) * 16777619u;
  return h;
}

// GCC 12 at -O3 misreads the size of a freshly grown vector in these appends.
#ifndef __clang__
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
// Taking int lets callers list values such as 0xFF without a narrowing error; the cast keeps the
// low eight bits.
void Append(std::vector<std::uint8_t>& out, std::initializer_list<int> bytes) {
  for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
}
// A view made from a plain literal ends at its first zero byte, so callers whose signature
// contains zeros pass the length explicitly.
void Append(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}
#ifndef __clang__
#pragma GCC diagnostic pop
#endif
// Shifting writes the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03
// 02 01.
void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The size is the wanted total, not the number of bytes to add, so a buffer that is already long
// enough stays as it is.
void Fill(std::vector<std::uint8_t>& out, std::size_t size, std::uint32_t seed) {
  // Setting the lowest bit means that an even seed and the odd one after it give the same filler,
  // for example 2 and 3.
  std::uint32_t x = seed | 1u;
  while (out.size() < size) {
    x = x * 1664525u + 1013904223u;
    // The top byte is used because the low bits of such a generator repeat after very short
    // cycles.
    out.push_back(static_cast<std::uint8_t>(x >> 24));
  }
}

// A one-pixel GIF whose comment extension brings it to `size` bytes.
std::vector<std::uint8_t> Gif(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> out;
  Append(out, "GIF89a");
  Append(out, {0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00});
  Append(out, {static_cast<int>(seed & 0xFF), static_cast<int>((seed >> 8) & 0xFF),
               static_cast<int>((seed >> 16) & 0xFF), 0x00, 0x00, 0x00});
  // The three terms are the lengths of the three appends that close the picture below; if one of
  // them changes, this sum must change too.
  constexpr std::size_t kImageAndTrailer = 10 + 5 + 1;
  // The 3 covers the two bytes that open the comment and the zero that ends it. With 19 bytes
  // written so far, a 12288-byte picture leaves 12288 - 19 - 16 - 3 = 12250 for comment blocks.
  // The comparison comes first because the subtraction is unsigned and would wrap for small sizes;
  // those get the bare 35-byte picture.
  std::size_t room =
      size > out.size() + kImageAndTrailer + 3 ? size - out.size() - kImageAndTrailer - 3 : 0;
  if (room > 0) {
    Append(out, {0x21, 0xFE});
    std::uint32_t x = seed | 1u;
    while (room > 0) {
      // A block costs its length byte plus up to 255 data bytes. Room for 12250 bytes becomes 47
      // full blocks of 256 and a last one of 1 + 217.
      const std::size_t block = std::min<std::size_t>(room - 1, 255);
      // A length of zero would already mark the end of the comment, so no empty block is written.
      if (block == 0) break;
      out.push_back(static_cast<std::uint8_t>(block));
      for (std::size_t i = 0; i < block; ++i) {
        x = x * 1664525u + 1013904223u;
        out.push_back(static_cast<std::uint8_t>('a' + (x >> 24) % 26));
      }
      room -= block + 1;
    }
    out.push_back(0x00);
  }
  Append(out, {0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00});
  Append(out, {0x02, 0x02, 0x44, 0x01, 0x00});
  out.push_back(0x3B);
  return out;
}

// A row names the file by its full device path, which also seeds the content, so renaming a row
// changes its bytes. The size counts units of 1024 bytes. Rows that leave out the storage are RAM
// files, and those are the ones repeated at larger scales.
struct Media {
  const wchar_t* path;
  unsigned kb;
  Stamp modified;
  Storage storage = Storage::kRam;
};

// The programs' source keeps its own constant with the same moment; change both together, or ROM
// files will show two build dates.
constexpr Stamp kRomBuild{2003, 9, 11, 12, 0, 0};

// Copies drop the folder part of these paths, so the file names of the RAM rows must stay unique
// across all folders, the card included.
const Media kMedia[] = {
    {L"\\My Documents\\My Pictures\\Beach.jpg", 86, {2004, 4, 11, 15, 2, 10}},
    {L"\\My Documents\\My Pictures\\Garden.jpg", 64, {2004, 4, 18, 10, 40, 0}},
    {L"\\My Documents\\My Pictures\\Survey Map.gif", 12, {2004, 3, 2, 8, 15, 0}},
    {L"\\My Documents\\My Pictures\\Logo.gif", 3, {2004, 3, 2, 8, 15, 0}},
    // Names from a desktop: one within Latin-1 and one beyond it.
    {L"\\My Documents\\My Pictures\\Caf\u00E9 Terrace.jpg", 58, {2004, 4, 25, 13, 5, 0}},
    {L"\\My Documents\\My Music\\\u014Csaka Nights.mp3", 402, {2004, 2, 3, 22, 9, 0}},
    {L"\\My Documents\\My Pictures\\Vacation\\Sunset.jpg", 112, {2004, 5, 1, 20, 10, 0}},
    {L"\\My Documents\\My Pictures\\Vacation\\Harbor.jpg", 97, {2004, 5, 1, 20, 14, 0}},
    {L"\\My Documents\\My Music\\Morning Trail.mp3", 612, {2004, 2, 3, 22, 0, 0}},
    {L"\\My Documents\\My Music\\Coastline.mp3", 488, {2004, 2, 3, 22, 5, 0}},
    {L"\\My Documents\\My Music\\Field Recording.wma", 256, {2004, 4, 30, 7, 30, 0}},
    {L"\\My Documents\\My Music\\Voice Note 1.wav", 44, {2004, 5, 21, 13, 12, 0}},
    // Markup characters in a name must stay text in the reports.
    {L"\\My Documents\\My Music\\Tom & Ann - Duet.mp3", 356, {2004, 3, 20, 21, 40, 0}},
    {L"\\My Documents\\My Videos\\Site Walkthrough.avi", 940, {2004, 4, 22, 16, 45, 0}},
    {L"\\My Documents\\My Videos\\Harbor Tour.mpeg", 720, {2004, 5, 2, 11, 0, 0}},
    {L"\\My Documents\\My Videos\\Product Demo.mov", 520, {2004, 1, 15, 9, 20, 0}},
    {L"\\My Documents\\My Videos\\News Clip.rm", 310, {2004, 3, 9, 19, 0, 0}},
    // Above a megabyte, so sizes read in MB as well.
    {L"\\My Documents\\My Videos\\Summit Timelapse.mpeg", 1228, {2004, 5, 9, 6, 30, 0}},
    {L"\\Windows\\stwater_240_320.jpg", 24, kRomBuild, Storage::kRom},
    {L"\\Windows\\welcomehead.gif", 6, kRomBuild, Storage::kRom},
    {L"\\Windows\\Alarm1.wav", 18, kRomBuild, Storage::kRom},
    {L"\\Windows\\Startup.wav", 30, kRomBuild, Storage::kRom},
    {L"\\Storage Card\\DCIM\\100PHOTO\\IMG_0001.JPG", 148, {2004, 5, 15, 9, 1, 0}},
    {L"\\Storage Card\\DCIM\\100PHOTO\\IMG_0002.JPG", 151, {2004, 5, 15, 9, 3, 0}},
    {L"\\Storage Card\\DCIM\\100PHOTO\\IMG_0003.JPG", 139, {2004, 5, 15, 9, 8, 0}},
    {L"\\Storage Card\\DCIM\\100PHOTO\\IMG_0004.JPG", 160, {2004, 5, 16, 14, 30, 0}},
    {L"\\Storage Card\\Music\\Ridge Line.mp3", 702, {2004, 2, 14, 18, 0, 0}},
    {L"\\Storage Card\\Music\\Evening Rain.mp3", 655, {2004, 2, 14, 18, 6, 0}},
    {L"\\Storage Card\\Video\\Trail Preview.avi", 830, {2004, 3, 28, 12, 0, 0}},
};

// The length of the file follows from its text, so there is no size to keep in step.
struct Document {
  const wchar_t* path;
  const char* text;
  Stamp modified;
};

const Document kDocuments[] = {
    {L"\\My Documents\\Personal\\survey-notes.htm",
     "<html><head><title>Survey notes</title></head><body><h1>North ridge</h1>"
     "<p>Benchmarks 14 &amp; 15 checked.</p></body></html>\r\n",
     {2004, 5, 20, 17, 45, 0}},
    {L"\\My Documents\\Personal\\Field Log.txt",
     "2004-05-18 North ridge, 4 points\r\n2004-05-19 Harbor, 7 points\r\n",
     {2004, 5, 19, 18, 2, 0}},
    {L"\\My Documents\\Personal\\Report.psw",
     "{\\pwi1 Quarterly survey report}",
     {2004, 4, 30, 16, 0, 0}},
    {L"\\My Documents\\Personal\\Budget.pxl", "PXL1 budget 2004", {2004, 3, 31, 12, 0, 0}},
    {L"\\My Documents\\Templates\\Memo.psw", "{\\pwi1 Memo}", {2003, 9, 11, 12, 0, 0}},
    {L"\\Storage Card\\Backup\\readme.txt",
     "Backups written by Contoso Backup.\r\n",
     {2004, 5, 27, 22, 0, 0}},
    {L"\\Windows\\Help\\pocketpc.htm", "<html><body><h1>Pocket PC Help</h1></body></html>\r\n",
     kRomBuild},
};

// Database volumes mounted from these files (see the databases section).
const Media kVolumes[] = {
    {L"\\Storage Card\\Backup\\Contacts.cdb", 40, {2004, 5, 27, 22, 0, 0}},
    {L"\\My Documents\\Survey.vol", 24, {2004, 5, 20, 17, 50, 0}},
};

// The result is in lower case and has no dot: "IMG_0001.JPG" gives "jpg". A path without a dot
// gives an empty string, for which MediaBytes writes filler only.
std::wstring Extension(std::wstring_view path) {
  const std::size_t dot = path.rfind(L'.');
  return dot == path.npos ? std::wstring() : ce::ToLower(path.substr(dot + 1));
}

// The target path and the row are separate because copies go to another folder. The seed still
// comes from the row's own path, so a copy starts from the same seed as its original.
void WriteMediaFile(SampleContext& ctx, const std::wstring& path, const Media& m) {
  ctx.WriteFile(path, MediaBytes(Extension(path), std::size_t{m.kb} * 1024, Hash(m.path)),
                m.modified, m.storage);
}

struct CacheFile {
  const wchar_t* name;  // below the folder
  unsigned bytes;
  const char* kind;  // extension for MediaBytes, or "text"
};

// index.dat is the browser's own bookkeeping: always there, never counted.
std::vector<std::uint8_t> IndexDat(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> out;
  // The length of 28 takes in the zero after the 27 visible characters, which a plain literal
  // would lose.
  Append(out, std::string_view("Client UrlCache MMF Ver 5.2\0", 28));
  Fill(out, size, seed);
  return out;
}

// The running browser holds its index files open, so clearing the cache
// leaves them (and their folders) behind; read-only stands in for "in use".
void WriteIndex(SampleContext& ctx, const std::wstring& path,
                const std::vector<std::uint8_t>& bytes, const Stamp& when) {
  ctx.WriteFile(path, bytes, when);
  ctx.SetAttributes(path, {"readonly", "hidden", "system"});
}

}  // namespace

// The extension picks the signature and Fill brings the buffer up to the size; an unknown
// extension gets filler from the first byte. A signature is never cut, so a size below its length
// returns more bytes than asked for: a JPEG of 4 bytes comes back with 20.
std::vector<std::uint8_t> MediaBytes(std::wstring_view extension, std::size_t size,
                                     std::uint32_t seed) {
  std::vector<std::uint8_t> out;
  const std::wstring ext = ce::ToLower(extension);
  // A GIF returns early because its filler has to sit inside comment blocks; raw bytes after the
  // signature would break the picture.
  if (ext == L"gif") return Gif(size, seed);
  if (ext == L"jpg" || ext == L"jpeg") {
    Append(out, {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10});
    Append(out, std::string_view("JFIF\0", 5));
    Append(out, {0x01, 0x01, 0x00, 0x00, 0x48, 0x00, 0x48, 0x00, 0x00});
  } else if (ext == L"mp3") {
    Append(out, std::string_view("ID3\x03\0\0\0\0\0\0", 10));
    Append(out, {0xFF, 0xFB, 0x90, 0x64});
  } else if (ext == L"wav" || ext == L"avi") {
    Append(out, "RIFF");
    // A RIFF length leaves out the first eight bytes, the tag and the length itself: a 44 KB sound
    // has 45056 bytes and stores 45048.
    AppendLe32(out, static_cast<std::uint32_t>(size > 8 ? size - 8 : 0));
    Append(out, ext == L"wav" ? "WAVEfmt " : "AVI LIST");
  } else if (ext == L"wma") {
    Append(out, {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62,
                 0xCE, 0x6C});
  } else if (ext == L"mpeg" || ext == L"mpg") {
    Append(out, {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01});
  } else if (ext == L"mov") {
    Append(out, {0x00, 0x00, 0x00, 0x14});
    Append(out, "ftypqt  ");
  } else if (ext == L"rm") {
    Append(out, std::string_view(".RMF\0\0\0\x12\0\0", 10));
  } else if (ext == L"cdb" || ext == L"vol") {
    Append(out, "CEDB");
  }
  Fill(out, size, seed);
  // The end marker replaces the last two filler bytes instead of being appended, so the file keeps
  // its size.
  if ((ext == L"jpg" || ext == L"jpeg") && out.size() >= 2) {
    out[out.size() - 2] = 0xFF;
    out[out.size() - 1] = 0xD9;
  }
  out.resize(std::max(size, out.size()));
  return out;
}

void WriteMedia(SampleContext& ctx) {
  for (const Media& m : kMedia) WriteMediaFile(ctx, m.path, m);
  for (const Media& m : kVolumes) WriteMediaFile(ctx, m.path, m);
  for (const Document& d : kDocuments) ctx.WriteText(d.path, d.text, d.modified);
  // The original set counts as copy 1, so a scale of 1 skips this loop and a scale of 3 adds
  // "Sample Copy 02" and "Sample Copy 03".
  for (int copy = 2; copy <= ctx.Scale(); ++copy) {
    wchar_t folder[64];
    std::swprintf(folder, 64, L"\\My Documents\\Sample Copy %02d\\", copy);
    for (const Media& m : kMedia) {
      if (m.storage != Storage::kRam) continue;
      const std::wstring path = m.path;
      Media small = m;
      // The Media row is copied first, so the table keeps its real sizes. Logo.gif stays at 3 KB,
      // while Beach.jpg drops from 86 to 4.
      small.kb = std::min(m.kb, 4u);  // copies only need to be found, not to be big
      WriteMediaFile(ctx, folder + path.substr(path.rfind(L'\\') + 1), small);
    }
  }
}

// The profile is written once whatever the scale. All its times hang on one visit, so moving that
// moment shifts the cache, history and cookies together.
void WriteBrowserData(SampleContext& ctx) {
  const std::wstring profile = L"\\Windows\\Profiles\\guest\\";
  const Stamp visited{2004, 5, 26, 19, 30, 0};
  const std::wstring cache = profile + L"Temporary Internet Files\\Content.IE5\\";
  WriteIndex(ctx, cache + L"index.dat", IndexDat(32768, 1), visited);
  ctx.WriteText(cache + L"desktop.ini",
                "[.ShellClassInfo]\r\nUICLSID={7BD29E00-76C1-11CF-9DD0-00A0C9034933}\r\n",
                kRomBuild);
  // Unlike the index files, this one is not read-only, so it does not count as in use when the
  // cache is cleared.
  ctx.SetAttributes(cache + L"desktop.ini", {"hidden", "system"});
  const CacheFile kCache[] = {
      {L"K3J9QF2A\\forecast[1].htm", 5412, "text"}, {L"K3J9QF2A\\logo[1].gif", 2210, "gif"},
      {L"K3J9QF2A\\radar[1].gif", 18433, "gif"},    {L"Z8PLM04T\\trail-map[1].jpg", 41250, "jpg"},
      {L"Z8PLM04T\\style[1].css", 1804, "text"},    {L"Z8PLM04T\\support[1].htm", 7320, "text"},
  };
  long minute = 0;
  for (const CacheFile& f : kCache) {
    const std::wstring path = cache + f.name;
    // The offset grows before it is used, so the first file is dated 19:23, the second 19:16 and
    // the sixth 18:48.
    const Stamp when = AddMinutes(visited, minute -= 7);
    if (std::string_view(f.kind) == "text") {
      std::string text = "<!-- cached copy -->\r\n";
      while (text.size() < f.bytes) text += "<p>Mobile page content.</p>\r\n";
      // The loop above stops at or past the wanted size; cutting here makes it exact, even in the
      // middle of a tag.
      text.resize(f.bytes);
      ctx.WriteText(path, text, when);
    } else {
      // The seed is the full target path, so two cached pictures with the same name in different
      // folders would still differ.
      ctx.WriteFile(path, MediaBytes(ce::Utf8ToWide(f.kind), f.bytes, Hash(path)), when);
    }
  }

  const std::wstring history = profile + L"History\\History.IE5\\";
  WriteIndex(ctx, history + L"index.dat", IndexDat(16384, 2), visited);
  WriteIndex(ctx, history + L"MSHist012004052420040531\\index.dat", IndexDat(16384, 3), visited);
  ctx.WriteText(
      history + L"MSHist012004052420040531\\visited.log",
      "http://mobile.weather.example/forecast\r\nhttp://maps.adventure-works.example/trails\r\n",
      visited);

  const std::wstring cookies = profile + L"Cookies\\";
  WriteIndex(ctx, cookies + L"index.dat", IndexDat(16384, 4), visited);
  // A cookie file is one record with a field on each line, closed by a line with a single
  // asterisk.
  ctx.WriteText(
      cookies + L"mara@weather.example[1].txt",
      "units\nF\nmobile.weather.example/\n1024\n3567587328\n30124053\n2815571520\n29631590\n*\n",
      visited);
  ctx.WriteText(cookies + L"mara@contoso.example[2].txt",
                "session\n8f2c1a\nwww.contoso.example/backup/"
                "\n0\n2693525760\n29631602\n2815571520\n29631590\n*\n",
                AddMinutes(visited, -60));
}

}  // namespace kvgen::sample
