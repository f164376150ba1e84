// What going back costs in memory: a generated story of 2,000 pages (four
// lines of about forty bytes of Shift-JIS each, a ".w" after the second) is
// read through to its end on the windowless player, and the heap the places
// kept with the history's pages hold is measured as the allocator counts it
// (mallinfo2): once with them, once after they are let go. The kept history
// is also written as 続きから keeps it, and its size printed.
//
//   cmake -B build-bench -DQORIX_BENCH=ON -DQORIX_TESTS=OFF && cmake --build build-bench --target bench_going-back
//   QT_QPA_PLATFORM=offscreen build-bench/bench/bench_going-back [PAGES]
//
// Figures: see bench/README.md.
#include <malloc.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/Windowless.h"

namespace {

size_t HeapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

// A line of about forty bytes: twenty full-width characters (あ to ん) and the page's number.
std::string Line(int page, int line)
{
    std::string s = "\x81\x40";  // the ideographic space that opens a paragraph
    for (int i = 0; i < 18; ++i) {
        const int c = 0x9f + (page * 7 + line * 3 + i) % 80;
        s += '\x82';
        s += static_cast<char>(c);
    }
    return s + std::to_string(page);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    QTemporaryDir folder;
    const std::string base = folder.path().toStdString() + "/";
    {
        std::ofstream story(base + "long.snr", std::ios::binary);
        story << "long\r\n";
        for (int p = 1; p <= pages; ++p)
            story << Line(p, 1) << "\r\n" << Line(p, 2) << "\r\n.w\r\n" << Line(p, 3) << "\r\n" << Line(p, 4)
                  << "\r\n.r\r\n";
        story << ".e\r\n";
    }
    QDir().mkpath(QString::fromStdString(base + "reading"));

    TWindowlessPlayer w;
    TPlayer& p = w.Player;
    p.Start(base);
    p.Store.Folder = base + "reading/";
    p.ScenarioPath = base + "long.snr";
    p.OpenScenario();
    // Two stops a page: to the last page, not past the end.
    for (int i = 0; i < 2 * pages - 1; ++i) {
        p.UnlockInput();
        p.Advance();
        w.Stage.Transcript.clear();  // the transcript is the bench's, not the player's
    }
    size_t stops = 0;
    for (const THistoryPage& page : p.Reading.History) stops += page.Stops.size();
    const size_t with = HeapInUse();
    p.KeepHistory();
    const qint64 onDisk = QFileInfo(QString::fromStdString(p.Store.Folder + p.Store.Key + ".history")).size();
    for (THistoryPage& page : p.Reading.History) std::vector<TStoryPosition>().swap(page.Stops);
    const size_t without = HeapInUse();

    std::printf("story: %d pages, %zu history pages kept, %zu places kept (bound %zu)\n", pages,
                p.Reading.History.size(), stops, TReadingState::kMostStops);
    std::printf("heap of the kept places: %.1f KB (%.0f bytes a place; sizeof(TStoryPosition) %zu)\n",
                (with - without) / 1024.0, stops ? double(with - without) / double(stops) : 0.0,
                sizeof(TStoryPosition));
    std::printf("kept history file (pages and places): %.1f KB\n", onDisk / 1024.0);
    return 0;
}
