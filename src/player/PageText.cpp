#include "player/PageText.h"

#include "base/Sjis.h"

QString PlainText(const std::string& speaker, const std::vector<std::string>& lines)
{
    size_t count = lines.size();
    while (count > 0 && lines[count - 1].empty()) --count;
    QStringList out;
    if (count == 0) return QString();  // a name over no text says nothing
    // Names are padded with spaces (half or full width) to sit in their box.
    const QString name = SjisToQString(speaker).trimmed();
    if (!name.isEmpty()) out << name;
    for (size_t i = 0; i < count; ++i) out << SjisToQString(lines[i]);
    return out.join(QLatin1Char('\n'));
}

QString ViewText(const TView& view)
{
    std::vector<std::string> lines;
    for (const TLabelState& line : view.Lines)
        lines.push_back(line.Visible ? line.Caption : std::string());
    return PlainText(view.Speaker.Visible ? view.Speaker.Caption : std::string(), lines);
}
