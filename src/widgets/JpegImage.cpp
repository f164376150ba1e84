#include "widgets/JpegImage.h"

#include <QImageReader>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "base/Errors.h"
#include "base/HugePages.h"
#include "base/LineList.h"
#include "base/Sjis.h"
#include "widgets/Quantise.h"

namespace {

// The source hands libjpeg the file in pieces of this size, straight from the buffer.
constexpr size_t kChunkSize = 4096;
// What the source supplies once the data runs out: an end-of-image marker.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// libjpeg reports errors by calling error_exit, which must not return. We
// jump back to the decoder, which then destroys the decompressor and raises
// the error with the library's message. No C++ object with a destructor may
// live in any frame between the setjmp and the jump: see RunDecoder.
struct ErrorManager {
    jpeg_error_mgr pub;
    void (*libraryFormat)(j_common_ptr, char*);
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int code;  // the library's message code of the error or warning that ended the decoding
};

void FormatMessage(j_common_ptr cinfo, char* buffer)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    // The reader knows this one in the form it always had, with "$" hex bytes.
    if (err->pub.msg_code == JERR_NO_SOI) {
        std::snprintf(buffer, JMSG_LENGTH_MAX, "Not a JPEG file: starts with $%02x $%02x",
                      static_cast<unsigned>(err->pub.msg_parm.i[0]) & 0xFF,
                      static_cast<unsigned>(err->pub.msg_parm.i[1]) & 0xFF);
        return;
    }
    err->libraryFormat(cinfo, buffer);
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->code = err->pub.msg_code;
    err->pub.format_message(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Level -1 is a warning about damaged data: it ends the decoding like an
// error (see the header). Levels 0 and up are trace messages, never wanted.
void EmitMessage(j_common_ptr cinfo, int msgLevel)
{
    if (msgLevel < 0) ErrorExit(cinfo);
}

void OutputMessage(j_common_ptr) {}

struct MemorySource {
    jpeg_source_mgr pub;
    const JOCTET* data;
    size_t size;
    size_t pos;  // bytes already handed to libjpeg
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    if (src->pos >= src->size) {
        // Out of data before the end of the image: say so, and end the image
        // so that libjpeg never waits for bytes that will not come.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->pub.next_input_byte = kEndOfImage;
        src->pub.bytes_in_buffer = sizeof kEndOfImage;
        return TRUE;
    }
    const size_t n = std::min(kChunkSize, src->size - src->pos);
    src->pub.next_input_byte = src->data + src->pos;
    src->pub.bytes_in_buffer = n;
    src->pos += n;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long numBytes)
{
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    if (numBytes <= 0) return;
    size_t skip = static_cast<size_t>(numBytes);
    if (skip <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += skip;
        src->pub.bytes_in_buffer -= skip;
        return;
    }
    skip -= src->pub.bytes_in_buffer;
    src->pub.bytes_in_buffer = 0;
    // The next fill starts after the skipped data, or reports the end.
    src->pos += std::min(skip, src->size - src->pos);
}

// Our own reasons to refuse a picture that libjpeg would decode.
enum class Refusal { None, TooManyPixels, TooLargeForItsPlace, TooManyChannels, TooMuchMemory, TooManyScans };

struct DecodeJob {
    jpeg_decompress_struct cinfo;  // first, so that the progress monitor finds the job
    ErrorManager err;
    MemorySource src;
    jpeg_progress_mgr progress;
    bool created;
    Refusal refusal;
    long long width, height, bytes;  // what a refused picture would have needed
    int mostWidth, mostHeight;         // the loader's bound; 0 for none
};

enum class Outcome { Done, LibraryError, Refused };

// libjpeg reads every scan of a progressive file before the first row comes
// out, calling the monitor as it goes; a file that goes on past the limit is
// refused before its next scan is decoded.
void MonitorScans(j_common_ptr common)
{
    auto* job = reinterpret_cast<DecodeJob*>(common);
    if (job->cinfo.input_scan_number <= TJPEGImage::MaxScans) return;
    job->refusal = Refusal::TooManyScans;
    std::longjmp(job->err.jump, 1);
}

// The memory libjpeg and the picture will take, as libjpeg allocates it:
// the picture itself, the whole picture before two-pass quantisation
// (libjpeg must see every pixel before it can choose the colours), and the
// coefficients of every block when the file has several scans.
long long DecodeBytes(j_decompress_ptr cinfo)
{
    const long long w = cinfo->output_width, h = cinfo->output_height;
    const bool indexed = cinfo->quantize_colors || cinfo->out_color_components == 1;
    long long bytes = (w * (indexed ? 1 : 3) + 3) / 4 * 4 * h;
    if (cinfo->quantize_colors && cinfo->two_pass_quantize) bytes += w * cinfo->out_color_components * h;
    if (jpeg_has_multiple_scans(cinfo)) {
        for (int i = 0; i < cinfo->num_components; ++i) {
            const jpeg_component_info& c = cinfo->comp_info[i];
            const auto roundUp = [](long long n, long long m) { return (n + m - 1) / m * m; };
            bytes += roundUp(c.width_in_blocks, c.h_samp_factor) * roundUp(c.height_in_blocks, c.v_samp_factor) *
                     static_cast<long long>(sizeof(JBLOCK));
        }
    }
    return bytes;
}

// Runs libjpeg over the bytes into result. Only trivially destructible locals
// may be alive across a libjpeg call here, since an error longjmps out of it;
// result and scratch (the quantiser's work memory, then the whole picture in
// colour before it is quantised) belong to the caller.
Outcome RunDecoder(DecodeJob& job, const std::string& bytes, QImage& result, HugeBytes& scratch)
{
    jpeg_decompress_struct& cinfo = job.cinfo;
    cinfo.err = jpeg_std_error(&job.err.pub);
    job.err.libraryFormat = job.err.pub.format_message;
    job.err.pub.error_exit = ErrorExit;
    job.err.pub.emit_message = EmitMessage;
    job.err.pub.output_message = OutputMessage;
    job.err.pub.format_message = FormatMessage;
    job.err.pub.trace_level = 0;
    if (setjmp(job.err.jump)) return job.refusal == Refusal::None ? Outcome::LibraryError : Outcome::Refused;

    jpeg_create_decompress(&cinfo);
    job.created = true;
    jpeg_save_markers(&cinfo, JPEG_COM, 0);  // comments are skipped, not kept

    job.progress.progress_monitor = MonitorScans;
    cinfo.progress = &job.progress;

    job.src.pub.init_source = InitSource;
    job.src.pub.fill_input_buffer = FillInputBuffer;
    job.src.pub.skip_input_data = SkipInputData;
    job.src.pub.resync_to_restart = jpeg_resync_to_restart;
    job.src.pub.term_source = TermSource;
    job.src.pub.next_input_byte = nullptr;
    job.src.pub.bytes_in_buffer = 0;
    job.src.data = reinterpret_cast<const JOCTET*>(bytes.data());
    job.src.size = bytes.size();
    job.src.pos = 0;
    cinfo.src = &job.src.pub;

    jpeg_read_header(&cinfo, TRUE);
    job.width = cinfo.image_width;
    job.height = cinfo.image_height;
    if (job.width * job.height > TJPEGImage::MaxPixels) {
        job.refusal = Refusal::TooManyPixels;
        return Outcome::Refused;
    }
    if (job.mostWidth > 0 && (job.width > job.mostWidth || job.height > job.mostHeight)) {
        job.refusal = Refusal::TooLargeForItsPlace;
        return Outcome::Refused;
    }

    // The window's settings over the library's defaults (see the header);
    // two passes and smooth upsampling are the library's own.
    cinfo.quantize_colors = TRUE;
    cinfo.desired_number_of_colors = 256;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.dither_mode = JDITHER_FS;

    if (cinfo.out_color_space != JCS_RGB && cinfo.out_color_space != JCS_GRAYSCALE) {
        job.refusal = Refusal::TooManyChannels;
        return Outcome::Refused;
    }
    jpeg_calc_output_dimensions(&cinfo);
    job.bytes = DecodeBytes(&cinfo);
    if (job.bytes > TJPEGImage::MaxDecodeBytes) {
        job.refusal = Refusal::TooMuchMemory;
        return Outcome::Refused;
    }

    // A colour picture is decoded whole and quantised here, to the very
    // colours and indexes the library's own two passes give (see
    // widgets/Quantise.h), in less time; a grey one keeps the library's
    // quantiser.
    const bool colour = cinfo.out_color_components == 3;
    if (colour) cinfo.quantize_colors = FALSE;
    jpeg_start_decompress(&cinfo);
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    result = QImage(width, height, QImage::Format_Indexed8);
    if (result.isNull()) {
        job.width = width;
        job.height = height;
        job.refusal = Refusal::TooManyPixels;
        return Outcome::Refused;
    }
    if (cinfo.density_unit == 2 && cinfo.X_density > 0 && cinfo.Y_density > 0) {
        result.setDotsPerMeterX(100 * cinfo.X_density);
        result.setDotsPerMeterY(100 * cinfo.Y_density);
    }

    // The library's map of a grey picture is freed with the decompressor's
    // image: it is copied before any row is read.
    TPalette palette;
    if (!colour) {
        palette.Count = cinfo.actual_number_of_colors;
        for (int i = 0; i < palette.Count; ++i)
            palette.Colour[0][i] = palette.Colour[1][i] = palette.Colour[2][i] = cinfo.colormap[0][i];
    }

    uchar* const bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    const qsizetype rgbStride = static_cast<qsizetype>(width) * 3;
    // One block for both, in huge pages: a page's picture and the work of
    // its quantisation come to a megabyte or more of fresh memory.
    const size_t workBytes = (QuantiseWorkBytes() + 63) / 64 * 64;
    if (colour) {
        scratch = NewHugePages(workBytes + static_cast<size_t>(rgbStride) * height);
        if (!scratch) {
            job.refusal = Refusal::TooMuchMemory;
            return Outcome::Refused;
        }
    }
    uint8_t* const rgb = colour ? scratch.get() + workBytes : nullptr;
    while (cinfo.output_scanline < cinfo.output_height) {
        const qsizetype y = cinfo.output_scanline;
        JSAMPROW row = colour ? rgb + rgbStride * y : bits + stride * y;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);

    if (colour) QuantiseTwoPass(rgb, width, height, rgbStride, bits, stride, palette, scratch.get());
    result.setColorCount(256);
    for (int i = 0; i < 256; ++i)
        result.setColor(i, i < palette.Count ? qRgb(palette.Colour[0][i], palette.Colour[1][i], palette.Colour[2][i])
                                             : qRgb(0, 0, 0));  // beyond the palette
    return Outcome::Done;
}

struct DecompressorGuard {
    DecodeJob& job;
    ~DecompressorGuard()
    {
        if (job.created) jpeg_destroy_decompress(&job.cinfo);
    }
};

} // namespace

std::string PictureSubject(const std::string& name)
{
    return name.empty() ? "画像" : "画像ファイル " + DisplayName(name).toStdString() + " ";
}

int CountJpegScans(const std::string& bytes, int most)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    int scans = 0;
    size_t i = 2;  // after the start-of-image marker
    if (n < 2 || b[0] != 0xFF || b[1] != 0xD8) return 0;
    while (i + 1 < n && scans <= most) {
        if (b[i] != 0xFF) return scans;  // not a marker: the decoder says what is wrong
        const unsigned char m = b[i + 1];
        if (m == 0xFF) {  // fill bytes before a marker
            ++i;
            continue;
        }
        i += 2;
        if (m == 0xD9) break;                          // end of image
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;  // markers without a length
        if (i + 1 >= n) break;
        const size_t length = (static_cast<size_t>(b[i]) << 8) | b[i + 1];
        if (length < 2) return scans;
        i += length;
        if (m != 0xDA) continue;
        ++scans;
        // The entropy-coded data: a 0xFF is followed by a stuffed 0x00 or a
        // restart marker; anything else is the next marker.
        while (i + 1 < n && !(b[i] == 0xFF && b[i + 1] != 0x00 && !(b[i + 1] >= 0xD0 && b[i + 1] <= 0xD7))) ++i;
    }
    return scans;
}

std::string PictureTooLargeForItsPlaceMessage(const std::string& name, long long width, long long height,
                                              const QSize& most)
{
    return PictureSubject(name) + "は人物や小窓の画像として大きすぎるため表示できません (" + std::to_string(width) +
           " x " + std::to_string(height) + "、上限 " + std::to_string(most.width()) + " x " +
           std::to_string(most.height()) + ")";
}

std::string PictureTooLargeMessage(const std::string& name, long long width, long long height)
{
    return PictureSubject(name) + "は大きすぎて表示できません (" + std::to_string(width) + " x " +
           std::to_string(height) + "、上限 " + std::to_string(TJPEGImage::MaxPixels / 10000) + " 万画素)";
}

void SetPictureAllocationLimit()
{
    constexpr long long kBytesPerPixel = 8;
    QImageReader::setAllocationLimit(static_cast<int>(TJPEGImage::MaxPixels * kBytesPerPixel >> 20));
}

namespace {

std::string RefusalMessage(const DecodeJob& job, const std::string& name)
{
    const auto mb = [](long long bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); };
    switch (job.refusal) {
    case Refusal::TooManyPixels:
        return PictureTooLargeMessage(name, job.width, job.height);
    case Refusal::TooLargeForItsPlace:
        return PictureTooLargeForItsPlaceMessage(name, job.width, job.height, QSize(job.mostWidth, job.mostHeight));
    case Refusal::TooManyChannels:
        return PictureSubject(name) + "は 4 チャンネル (CMYK) などの JPEG 画像なので表示できません";
    case Refusal::TooMuchMemory:
        return PictureSubject(name) + "は展開に " + mb(job.bytes) + " MB が要るため表示できません (" +
               std::to_string(job.width) + " x " + std::to_string(job.height) + "、上限 " +
               mb(TJPEGImage::MaxDecodeBytes) + " MB)";
    case Refusal::TooManyScans:
        return PictureSubject(name) + "はプログレッシブ JPEG の走査が多すぎて表示できません (上限 " +
               std::to_string(TJPEGImage::MaxScans) + " 回)";
    case Refusal::None:
        break;
    }
    return {};
}

// A library error about a file says first, in the reader's words, which
// file and what is wrong with it; the library's own text follows. Bytes
// given without a file keep the library's text alone.
std::string LibraryErrorMessage(const DecodeJob& job, const std::string& name)
{
    if (name.empty()) return job.err.message;
    std::string what;
    switch (job.err.code) {
    case JWRN_JPEG_EOF:
        what = "は途中で切れています";
        break;
    case JERR_NO_SOI:
        what = "は JPEG ファイルではありません";
        break;
    default:
        what = "は壊れているため表示できません";
        break;
    }
    return PictureSubject(name) + what + " (" + job.err.message + ")";
}

} // namespace

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::SetFileName(const std::string& path)
{
    fileName_ = path;
    if (path.empty()) return;
    Decode(ReadFileBytes(path), path);
}

void TJPEGImage::SetFileData(const std::string& path, std::string bytes)
{
    fileName_ = path;
    Decode(bytes, path);
}

void TJPEGImage::Adopt(const std::string& path, const QImage& picture)
{
    fileName_ = path;
    Picture = picture;
}

void TJPEGImage::SetData(const std::string& bytes)
{
    Decode(bytes, std::string());
}

void TJPEGImage::Decode(const std::string& bytes, const std::string& name)
{
    if (bytes.empty()) return;
    QImage result;
    HugeBytes scratch;
    DecodeJob job;
    std::memset(static_cast<void*>(&job), 0, sizeof job);
    DecompressorGuard guard{job};
    if (MostSize.isValid()) {
        job.mostWidth = MostSize.width();
        job.mostHeight = MostSize.height();
    }
    // Scans are counted before any is decoded: the decoder would otherwise
    // go through MaxScans of them, seconds on a large picture, before it
    // could refuse the file.
    if (CountJpegScans(bytes, TJPEGImage::MaxScans) > TJPEGImage::MaxScans) {
        job.refusal = Refusal::TooManyScans;
        throw EJPEGException(RefusalMessage(job, name));
    }
    switch (RunDecoder(job, bytes, result, scratch)) {
    case Outcome::Done:
        break;
    case Outcome::LibraryError:
        throw EJPEGException(LibraryErrorMessage(job, name));
    case Outcome::Refused:
        throw EJPEGException(RefusalMessage(job, name));
    }
    Picture = std::move(result);
}
