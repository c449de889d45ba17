// The TLG entries: the TLG0 container with its "tags" chunk around a TLG5 or TLG6 stream, reading
// into Image records and saving them.
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/image_console.h"
#include "image/image_files.h"
#include "image/tlg.h"
#include "image/tlg_codec.h"
#include "platform/os/atomic_file.h"

const uint8_t kTlg0Magic[TLG_MAGIC_SIZE] = {'T', 'L', 'G', '0', '.', '0', 0, 's', 'd', 's', 0x1A};
const uint8_t kTlg5Magic[TLG_MAGIC_SIZE] = {'T', 'L', 'G', '5', '.', '0', 0, 'r', 'a', 'w', 0x1A};
const uint8_t kTlg6Magic[TLG_MAGIC_SIZE] = {'T', 'L', 'G', '6', '.', '0', 0, 'r', 'a', 'w', 0x1A};

namespace {

// Only the magic is required up front: the smallest pictures (1x1) make files under 48 bytes,
// and every later read is checked against the data.
constexpr int kMinimumTlgLength = TLG_MAGIC_SIZE;
constexpr size_t kContainerHeader = TLG_MAGIC_SIZE + 4;

// What a load builds: the picture, and the layer fields the tags carry (they may come first or last).
struct TlgImageLoad {
  Image* image = nullptr;
  Image fields{};
};

// Refuses a second call, so a first picture cannot be overwritten and leaked.
bool createTlgPicture(void* context, int width, int height, int channels) {
  auto* load = static_cast<TlgImageLoad*>(context);
  if (load->image) return false;
  load->image = createImage(width, height, channels * 8);
  return load->image != nullptr;
}

uint32_t* getTlgRow(void* context, int y) {
  auto* load = static_cast<TlgImageLoad*>(context);
  if (y < 0 || !load->image || y >= load->image->height) return nullptr;
  return load->image->pixels + size_t(y) * size_t(load->image->width);
}

// The shifts are done unsigned, because a top byte of 0x80 or more would overflow a signed int.
int32_t readLe32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

// Sets the layer field named by the tag's first byte; numbers need 4 bytes, the name is cut at 255.
void setTlgTag(void* context, const uint8_t* name, size_t nameLength, const uint8_t* value, size_t valueLength);
// Unknown tags and numbers shorter than 4 bytes leave the fields alone, and a repeated tag
// overwrites the earlier value.
void setTlgTag(void* context, const uint8_t* name, size_t nameLength, const uint8_t* value, size_t valueLength) {
  Image& fields = static_cast<TlgImageLoad*>(context)->fields;
  if (nameLength == 0) return;
  switch (name[0]) {
    case 0x01: {
      size_t n = valueLength < 255 ? valueLength : 255;
      std::memcpy(fields.name, value, n);
      fields.name[n] = 0;
      break;
    }
    case 0x02:
      if (valueLength >= 4) fields.left = readLe32(value);
      break;
    case 0x03:
      if (valueLength >= 4) fields.top = readLe32(value);
      break;
    case 0x04:
      if (valueLength >= 4) fields.mode = uint32_t(readLe32(value));
      break;
    default:
      break;
  }
}

// The text is pairs of the form length:name=length:value, joined by commas; the lengths let names
// and values hold any byte. In 1:X=4:abcd the name is at offset 2 and the value at offset 6. Pairs
// ahead of a broken one have already reached the callback when false comes back.
bool parseTlgTags(void* context, const uint8_t* text, size_t length, TlgTagCallback tagCallback) {
  size_t i = 0;
  // A run of digits, then one separator that is skipped unchecked; the length must fit the text.
  auto readLength = [&](size_t* out) {
    size_t value = 0;
    bool any = false;
    while (i < length && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + size_t(text[i++] - '0');
      // Stopping here, inside the loop, keeps value from wrapping round on a long run of digits.
      if (value > length) return false;
      any = true;
    }
    if (!any || i >= length) return false;
    ++i;
    *out = value;
    return value <= length - i;
  };
  while (i < length) {
    size_t nameLength = 0, valueLength = 0;
    if (!readLength(&nameLength)) return false;
    const uint8_t* name = text + i;
    i += nameLength;
    if (i >= length) return false;
    ++i;  // '='
    if (!readLength(&valueLength)) return false;
    const uint8_t* value = text + i;
    i += valueLength;
    if (tagCallback) tagCallback(context, name, nameLength, value, valueLength);
    if (i < length) ++i;  // ','
  }
  return true;
}

// The magic is consumed, so each loader starts at the byte after it. A TLG0 magic is refused here,
// so containers do not nest.
bool loadTlgStream(void* context, TlgSizeCallback sizeCallback, TlgRowCallback rowCallback, MemoryStream* stream) {
  uint8_t magic[TLG_MAGIC_SIZE];
  if (stream->read(magic, TLG_MAGIC_SIZE) != TLG_MAGIC_SIZE) return false;
  if (std::memcmp(magic, kTlg5Magic, TLG_MAGIC_SIZE) == 0)
    return loadTlg5(context, sizeCallback, rowCallback, stream);
  if (std::memcmp(magic, kTlg6Magic, TLG_MAGIC_SIZE) == 0)
    return loadTlg6(context, sizeCallback, rowCallback, stream);
  return false;
}

bool loadTlg0(void* context, TlgSizeCallback sizeCallback, TlgRowCallback rowCallback, TlgTagCallback tagCallback,
              MemoryStream* stream) {
  uint8_t magic[TLG_MAGIC_SIZE];
  if (stream->read(magic, TLG_MAGIC_SIZE) != TLG_MAGIC_SIZE) return false;
  if (std::memcmp(magic, kTlg0Magic, TLG_MAGIC_SIZE) != 0) {
    // A bare TLG5 or TLG6 stream is taken as well: loadTlgStream reads the magic again, hence the
    // rewind. Such a file gives no tags.
    stream->seek(0, MemoryStream::FROM_START);
    return loadTlgStream(context, sizeCallback, rowCallback, stream);
  }
  uint32_t innerLength = 0;
  if (!stream->readU32(&innerLength) || innerLength > stream->remaining()) return false;
  // The inner stream is read within its own length.
  MemoryStream inner(stream->data() + kContainerHeader, innerLength);
  if (!loadTlgStream(context, sizeCallback, rowCallback, &inner)) return false;
  // Placed by the stated length, not by how far the inner reader got, so bytes it left unread are
  // passed over.
  stream->seek(int64_t(kContainerHeader) + innerLength, MemoryStream::FROM_START);
  // Up to 3 stray bytes at the end are ignored; 4 to 7 fail, as the chunk size cannot be read.
  while (stream->remaining() >= 4) {
    uint8_t name[4];
    uint32_t size = 0;
    stream->read(name, 4);
    if (!stream->readU32(&size) || size > stream->remaining()) return false;
    const uint8_t* chunk = stream->data() + stream->tell();
    stream->seek(size, MemoryStream::FROM_POSITION);
    if (std::memcmp(name, "tags", 4) == 0 && !parseTlgTags(context, chunk, size, tagCallback)) return false;
  }
  return true;
}

Image* loadTlgImage(const void* data, int length) {
  if (!data || length < kMinimumTlgLength) return nullptr;
  // Declared outside the try so that the picture can still be freed after an exception.
  TlgImageLoad load;
  try {
    MemoryStream stream(data, size_t(length));
    if (loadTlg0(&load, createTlgPicture, getTlgRow, setTlgTag, &stream) && load.image) {
      // The tags are read after the picture has been created and decoded, so their fields are
      // copied over only now.
      std::memcpy(load.image->name, load.fields.name, sizeof load.image->name);
      load.image->left = load.fields.left;
      load.image->top = load.fields.top;
      load.image->mode = load.fields.mode;
      return load.image;
    }
  } catch (...) {
    // bad_alloc from the buffers: the picture is not readable here.
  }
  freeImage(&load.image);
  return nullptr;
}

namespace {

// The tags text: left, top and mode as 4-byte values at offsets 6, 17 and 28, then the name.
std::string formatTlgTags(const Image& image) {
  size_t nameLength = strnlen(image.name, sizeof image.name - 1);
  // Each of the first three entries takes 11 bytes, hence the offsets 6, 17 and 28; changing a
  // length here moves them. The zeros hold the places until put fills them. With the name a.tlg
  // the text is 33 + 4 + 2 + 5 = 44 bytes.
  std::string text = "1:\x02=4:0000,1:\x03=4:0000,1:\x04=4:0000,1:\x01=" + std::to_string(nameLength) + ":";
  text.append(image.name, nameLength);
  auto put = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) text[at + k] = char(uint8_t(v >> (8 * k)));
  };
  put(6, uint32_t(image.left));
  put(17, uint32_t(image.top));
  put(28, image.mode);
  return text;
}

bool writeTlgFile(const char* path, const MemoryStream& content) {
  return path && platform::writeFileAtomically(
                      path, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

void printTlgSaveFailure(const char* path) { printImageConsole("TLG: \"%s\" 画像を保存出来ませんでした\n", path); }

}  // namespace

// The stream is built in memory and handed to the file only when complete, so a failed encoding
// never reaches the path. Gives 1 on success, and 0 after printing a message.
int saveTlgImage(const char* path, Image* image, int bits, int tlg6) {
  if (!path) path = "";
  if (!image || !image->pixels || image->width < 1 || image->height < 1) {
    printImageConsole("TLG: \"%s\" 画像データが空です\n", path);
    return 0;
  }
  if (bits == 0) bits = image->bpp;
  const int channels = bits / 8;
  try {
    if (channels != 1 && channels != 3 && channels != 4) {
      if (tlg6) {
        // Null rows will do, as SaveTLG6 refuses the channel count before reading a pixel; the
        // catch below then adds the general message.
        TlgSource none{image->width, image->height, channels, nullptr};
        MemoryStream discard;
        SaveTLG6(none, &discard);  // prints its text and throws
      }
      printTlgSaveFailure(path);
      return 0;
    }
    const size_t width = size_t(image->width), height = size_t(image->height);
    std::vector<uint8_t> pixels(width * height * size_t(channels));
    std::vector<const uint8_t*> rows(height);
    for (size_t y = 0; y < height; ++y) {
      uint8_t* out = pixels.data() + y * width * size_t(channels);
      rows[y] = out;
      const uint32_t* in = image->pixels + y * width;
      for (size_t x = 0; x < width; ++x) {
        uint32_t p = in[x];
        // Lowest byte first: 0x11223344 with 3 channels gives 44, 33, 22, and with 1 channel only
        // 44.
        for (int c = 0; c < channels; ++c) out[x * size_t(channels) + size_t(c)] = uint8_t(p >> (8 * c));
      }
    }
    TlgSource source{image->width, image->height, channels, rows.data()};
    MemoryStream stream;
    auto writeInner = [&] {
      if (tlg6)
        SaveTLG6(source, &stream);
      else
        saveTlg5(source, &stream);
    };
    // Without a name or a mode the bare stream is enough; loadTlg0 reads it too.
    if (image->name[0] == 0 && image->mode == 0) {
      writeInner();
    } else {
      stream.write(kTlg0Magic, TLG_MAGIC_SIZE);
      // Holds the place of the inner length, which is filled in once the stream has been written.
      stream.writeU32(0);
      writeInner();
      const size_t end = stream.tell();
      stream.setPosition(TLG_MAGIC_SIZE);
      // The length must fit its 32-bit field; the throw leads to the catch below, before any file
      // is written.
      if (end - kContainerHeader > 0xFFFFFFFFu) throw std::length_error("TLG stream too large");
      stream.writeU32(uint32_t(end - kContainerHeader));
      // Back to the end, or the tags would overwrite the inner stream.
      stream.setPosition(end);
      stream.write("tags", 4);
      size_t nameLength = strnlen(image->name, sizeof image->name - 1);
      // The last three characters become tlg in the caller's own record, so photo.bmp turns into
      // photo.tlg. This comes before formatTlgTags so that the tag holds the new name; names under
      // 3 characters stay as they are.
      if (nameLength >= 3) std::memcpy(image->name + nameLength - 3, "tlg", 3);
      std::string tags = formatTlgTags(*image);
      stream.writeU32(uint32_t(tags.size()));
      stream.write(tags.data(), tags.size());
    }
    if (!writeTlgFile(path, stream)) {
      printTlgSaveFailure(path);
      return 0;
    }
    return 1;
  } catch (...) {
    // bad_alloc, or the TLG6 writer's own failure (its text is already printed).
    printTlgSaveFailure(path);
    return 0;
  }
}
