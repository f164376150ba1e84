// Normalisation and line breaking of arbitrary bytes, and the reading of a
// scenario file a piece at a time against the reading of its whole bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "base/LineList.h"
#include "common/Doubles.h"
#include "scenario/LineBreak.h"
#include "scenario/Loading.h"
#include "scenario/Normalize.h"
#include "scenario/Utf8.h"

namespace {

// Writes the bytes to a file and reads them both as whole bytes and from that file; the two
// readings must agree on success, and on an unconvertible character both must fail, reporting the
// same line.
void CompareWithPieceReading(const std::string& bytes, bool plain)
{
    // The folder is made once per process and reused by every input.
    static const std::string folder = [] {
        char dir[] = "/tmp/qorix-fuzz-XXXXXX";
        // If mkdtemp fails, the files go straight into /tmp.
        return std::string(::mkdtemp(dir) ? dir : "/tmp") + "/";
    }();
    const std::string path = folder + (plain ? "story.txt" : "story.snr");
    // The file is truncated so that a shorter input leaves no bytes of the one before it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    // Zero stays as the line when a reading succeeds, so the line comparison below only matters
    // when both readings failed.
    int wholeBad = 0, pieceBad = 0;
    std::optional<std::vector<std::string>> whole;
    try {
        whole = WholeScenarioLines(bytes, plain);
    } catch (const EUnconvertibleChar& e) {
        wholeBad = e.Line();
    }
    std::optional<ScenarioText> pieces;
    try {
        pieces = ReadScenarioText(path);
    } catch (const EUnconvertibleChar& e) {
        pieceBad = e.Line();
    }
    if (whole.has_value() != pieces.has_value()) __builtin_trap();
    if (whole && pieces->Lines != *whole) __builtin_trap();
    if (!whole && wholeBad != pieceBad) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    // The low bit of the first byte chooses plain text or scenario format; only the remaining
    // bytes are the text.
    const bool plainText = data[0] & 1;
    CompareWithPieceReading(std::string(reinterpret_cast<const char*>(data + 1), size - 1), plainText);
    TStringList list;
    list.SetText(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    std::vector<std::string> lines = std::move(list.Lines());
    if (plainText) {
        const size_t before = lines.size();
        BreakTextLines(lines);
        if (lines.size() < before) __builtin_trap();
        for (const auto& l : lines) {
            int width = 0;
            // Widths are summed over two-byte units, so an odd trailing byte is measured alone.
            for (size_t i = 0; i < l.size(); i += 2) width += MeasureUnit(std::string_view(l).substr(i, 2)).Width;
            // A display line holds the limit plus at most two hanging units.
            if (width > kBreakLimit + 400 + 2 * 105) __builtin_trap();
        }
    }
    // These steps run on the raw lines even when they fail to convert, so the check below must
    // hold for any bytes.
    PadScenarioLines(lines);
    AppendTerminator(lines);
    lines = ExpandShorthands(std::move(lines));
    // What the interpreter relies on.
    if (lines.size() < 3 || lines.back() != ".e" || lines[lines.size() - 2] != ".w") __builtin_trap();
    return 0;
}
