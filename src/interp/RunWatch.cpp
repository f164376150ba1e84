#include "interp/RunWatch.h"

#include "base/Errors.h"
#include "base/Sjis.h"
#include "interp/Story.h"
#include "scenario/Loading.h"

TRunWatch::TRunWatch(TStory& form)
    : form_(form), waitedAtStart_(form.Screen.WaitedMilliseconds), waitedBefore_(waitedAtStart_),
      start_(form.Screen.Now())
{
}

void TRunWatch::Stop(const std::string& why, int at)
{
    // A scenario from a file is named by the author's file and line, which
    // the run adds; lines given without a file have only their index.
    const TLineStore& lines = form_.Script->Lines;
    const std::string text = at >= 0 && at < lines.Count() ? SjisToUtf8(std::string(lines.Get(at))) : std::string();
    const std::string where = form_.Script->Origins.empty() ? std::to_string(at) + "行目" : std::string();
    throw Exception(why + where + "「" + text + "」");
}

void TRunWatch::CheckLength()
{
    const int at = form_.LineCursor;
    if (lines_ >= form_.MostLinesPerRun)
        Stop("シナリオが読み手を待つ行に来ないまま、" + std::to_string(form_.MostLinesPerRun) +
                 "行を超えて進みました。止めたところ: ",
             at);
    const long long worked =
        std::chrono::duration_cast<std::chrono::milliseconds>(form_.Screen.Now() - start_).count() -
        (form_.Screen.WaitedMilliseconds - waitedAtStart_);
    if (worked > form_.MostWorkPerRun)
        Stop("シナリオが読み手を待つ行に来ないまま、" + std::to_string(form_.MostWorkPerRun / 1000.0).substr(0, 4) +
                 "秒を超えて処理を続けました。止めたところ: ",
             at);
}

void TRunWatch::CheckTime()
{
    const long long elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(form_.Screen.Now() - start_).count();
    if (elapsed <= form_.MostTimePerRun) return;
    const int at = form_.LineCursor;
    const TLineStore& lines = form_.Script->Lines;
    const std::string text = at >= 0 && at < lines.Count() ? SjisToUtf8(std::string(lines.Get(at))) : std::string();
    const int shown = form_.Script->Origins.empty() ? at : AuthorLine(form_.Script->Origins, at);
    throw Exception("シナリオが読み手を待つ行に来ないまま、待ち時間を含めて" +
                    std::to_string(form_.MostTimePerRun / 60000) + "分を超えて進みました。止めたところ: " +
                    std::to_string(shown) + "行目「" + text + "」");
}

bool TRunWatch::SameAsSaved()
{
    const TStory& f = form_;
    // The cursor differs almost always; the rest is compared only on a match.
    if (!haveSaved_ || saved_.LineCursor != f.LineCursor || saved_.TextLineIndex != f.TextLineIndex ||
        savedGlobalFlags_ != f.GlobalFlags)
        return false;
    return SameCourse(saved_, f.Position());
}

void TRunWatch::Save()
{
    saved_ = form_.Position();
    savedGlobalFlags_ = form_.GlobalFlags;
    haveSaved_ = true;
}

void TRunWatch::Step()
{
    // The clock is read now and then only: a line that does nothing costs
    // nanoseconds, a composition milliseconds.
    if ((++lines_ & 0xF) == 0) CheckLength();
    // The clock again after a line that waited: a pause is long next to any line.
    if ((lines_ & 0xF) == 0 || form_.Screen.WaitedMilliseconds != waitedBefore_) CheckTime();
    waitedBefore_ = form_.Screen.WaitedMilliseconds;
    const int line = form_.LineCursor;
    if (previousLine_ >= 0 && line <= previousLine_) backFrom_ = previousLine_;
    previousLine_ = line;
    if (SameAsSaved()) {
        // One whole round lies between the saved state and this one, and every
        // round goes back up at least once, so backFrom_ lies on the loop.
        const int at = backFrom_ >= 0 ? backFrom_ : line;
        const TLineStore& lines = form_.Script->Lines;
        const std::string text = at >= 0 && at < lines.Count() ? SjisToUtf8(std::string(lines.Get(at))) : std::string();
        // The author's line when the scenario came from a file.
        const int shown = form_.Script->Origins.empty() ? at : AuthorLine(form_.Script->Origins, at);
        throw Exception("シナリオが止まらずに同じところを繰り返しています。" + std::to_string(shown) + "行目「" + text +
                        "」から戻る繰り返しに、読み手を待つ行がありません。");
    }
    if (++sinceSave_ >= power_) {
        Save();
        power_ *= 2;
        sinceSave_ = 0;
    }
}
