#include "scenario/Script.h"

#include <sys/stat.h>

TScript::TScript(TLineStore lines, std::vector<int> origins) : Lines(std::move(lines)), Origins(std::move(origins))
{
    labels_.Build(Lines);
}

TScriptRef TScript::FromLines(const std::vector<std::string>& lines)
{
    return std::make_shared<const TScript>(TLineStore(lines), std::vector<int>());
}

TScriptRef TScript::FromLines(std::initializer_list<std::string_view> lines)
{
    return std::make_shared<const TScript>(TLineStore(lines), std::vector<int>());
}

TScriptRef ReadScript(const std::string& path, const ScenarioLineSink& copy, const UnconvertibleSink& unconvertible)
{
    struct stat st{};
    const size_t size = ::stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    TScenarioBuilder built(size);
    ReadScenarioLines(path, [&](std::string_view line, int authorLine) {
        if (copy) copy(line, authorLine);
        built.Take(line, authorLine);
    }, unconvertible);
    built.Finish();
    return std::make_shared<const TScript>(std::move(built.Lines), std::move(built.Origins));
}
