#include "platform/jpeg/Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

extern "C" {
#include <jpeglib.h>
// After jpeglib.h: the message codes.
#include <jerror.h>
}

namespace plat::jpeg {

namespace {

// Errors jump back to the caller instead of ending the program.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}
// Trace messages are dropped. A warning means damaged data (the decoder
// would pad with grey or skip to the next marker): a damaged resource is
// refused, not shown half grey. Unknown JFIF revisions and Adobe transforms
// are only notes about a sound file.
void JpegQuiet(j_common_ptr, int) {}
void JpegStrict(j_common_ptr info, int level) {
  if (level >= 0) return;
  const int code = info->err->msg_code;
  if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM) return;
  JpegErrorExit(info);
}

// No Huffman-coded scan spends less than a bit on an 8 x 8 block of the
// first component, so a real picture holds at most 512 pixels a byte; twice
// that leaves room for arithmetic coding of flat pictures, and stops a few
// forged bytes from claiming hundreds of megabytes.
constexpr std::uint64_t kJpegMaxPixelsPerByte = 1024;

// Everything that must survive the jump lives outside this frame or is plain data.
bool DecodeInto(const std::uint8_t* data, std::size_t size, int maxSide, RowSink& sink, JpegError& err) {
  jpeg_decompress_struct info;
  std::memset(&info, 0, sizeof info);
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.emit_message = JpegStrict;
  err.message[0] = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > unsigned(maxSide) ||
      info.image_height > unsigned(maxSide)) {
    std::snprintf(err.message, sizeof err.message, "picture size %ux%u out of range", info.image_width,
                  info.image_height);
    jpeg_destroy_decompress(&info);
    return false;
  }
  if (std::uint64_t(info.image_width) * info.image_height > std::uint64_t(size) * kJpegMaxPixelsPerByte) {
    std::snprintf(err.message, sizeof err.message, "picture size %ux%u far beyond what %zu bytes can hold",
                  info.image_width, info.image_height, size);
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  const int comps = info.output_components;
  if (comps != 1 && comps != 3) {
    std::snprintf(err.message, sizeof err.message, "%d output components", comps);
    jpeg_destroy_decompress(&info);
    return false;
  }
  Header header;
  header.width = int(info.output_width);
  header.height = int(info.output_height);
  header.components = comps;
  header.densityUnit = info.density_unit;
  header.xDensity = info.X_density;
  header.yDensity = info.Y_density;
  sink.Begin(header);
  JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                             JDIMENSION(header.width * comps), 1);
  while (info.output_scanline < info.output_height) {
    const int line = int(info.output_scanline);
    if (jpeg_read_scanlines(&info, row, 1) != 1) break;
    sink.Row(line, row[0]);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

struct JpegOut {
  jpeg_destination_mgr mgr;
  std::vector<std::uint8_t>* out;
  std::size_t used;
};
constexpr std::size_t kJpegChunk = 64 * 1024;

void JpegInitDest(j_compress_ptr info) {
  auto* d = reinterpret_cast<JpegOut*>(info->dest);
  d->out->resize(kJpegChunk);
  d->used = 0;
  d->mgr.next_output_byte = d->out->data();
  d->mgr.free_in_buffer = d->out->size();
}
boolean JpegEmpty(j_compress_ptr info) {
  auto* d = reinterpret_cast<JpegOut*>(info->dest);
  const std::size_t old = d->out->size();
  d->out->resize(old * 2);
  d->mgr.next_output_byte = d->out->data() + old;
  d->mgr.free_in_buffer = d->out->size() - old;
  return TRUE;
}
void JpegTerm(j_compress_ptr info) {
  auto* d = reinterpret_cast<JpegOut*>(info->dest);
  d->out->resize(d->out->size() - d->mgr.free_in_buffer);
}

bool CompressInto(const std::uint8_t* rows, int width, int height, int quality, std::vector<std::uint8_t>& out,
                  JpegError& err) {
  jpeg_compress_struct info;
  std::memset(&info, 0, sizeof info);
  JpegOut dest;
  std::memset(&dest, 0, sizeof dest);
  dest.out = &out;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.emit_message = JpegQuiet;
  err.message[0] = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    out.clear();
    return false;
  }
  jpeg_create_compress(&info);
  dest.mgr.init_destination = JpegInitDest;
  dest.mgr.empty_output_buffer = JpegEmpty;
  dest.mgr.term_destination = JpegTerm;
  info.dest = &dest.mgr;
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rows + std::size_t(info.next_scanline) * std::size_t(width) * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool Decode(const std::uint8_t* data, std::size_t size, int maxSide, RowSink& sink, std::string& error) {
  JpegError err;
  if (DecodeInto(data, size, maxSide, sink, err)) return true;
  error = err.message;
  return false;
}

bool Encode(const std::uint8_t* rows, int width, int height, int quality, std::vector<std::uint8_t>& out,
            std::string& error) {
  JpegError err;
  if (CompressInto(rows, width, height, quality, out, err)) return true;
  error = err.message;
  return false;
}

}  // namespace plat::jpeg
