/*
 * Counts finished work and shows it on standard error, as a line redrawn in place on a terminal or
 * as separate lines elsewhere. Advance and Finish move the count, and Draw turns it into a
 * percentage that is held at 99 until Finish has run.
 */
#include "progress.h"

#include <cstdio>
#include <unistd.h>

namespace vdxpack {

Progress::Progress(std::string label, std::size_t total, bool quiet)
    : label_(std::move(label)), total_(total), quiet_(quiet), tty_(isatty(fileno(stderr)) != 0) {
    Draw({});
}

// Work that ended early (an error) is not shown as complete: the line is only ended.
Progress::~Progress() {
    if (finished_ || quiet_) return;
    if (tty_) std::fprintf(stderr, "\n");
}

void Progress::Advance(std::size_t n, const std::string& item) {
    done_ += n;
    if (done_ > total_) done_ = total_;
    Draw(item);
}

void Progress::Draw(const std::string& item) {
    if (quiet_) return;
    int pct = total_ == 0 ? 100 : static_cast<int>(done_ * 100 / total_);
    if (pct == 100 && !finished_) pct = 99;  // what follows the last item may still fail
    if (tty_) {
        if (pct == shown_ && item.empty()) return;
        const int width = 30;
        int filled = pct * width / 100;
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(width - filled), '.');
        // "..." plus the last 37 characters makes 40, the padded width of the field, so a shorter
        // item fully overwrites a longer one.
        std::string tail = item.size() > 40 ? "..." + item.substr(item.size() - 37) : item;
        std::fprintf(stderr, "\r%s [%s] %3d%% %zu/%zu %-40s", label_.c_str(), bar.c_str(), pct,
                     done_, total_, tail.c_str());
        std::fflush(stderr);
    } else if (pct / 10 != shown_ / 10 || shown_ < 0) {
        // The test for a negative shown_ lets the first line out: -1 / 10 is 0, the same tenth as
        // 0%.
        std::fprintf(stderr, "%s: %d%% (%zu/%zu)\n", label_.c_str(), pct, done_, total_);
    }
    shown_ = pct;
}

void Progress::Finish() {
    if (finished_) return;
    // Set before Draw, which would otherwise hold the bar at 99%.
    finished_ = true;
    done_ = total_;
    if (quiet_) return;
    if (tty_) {
        Draw({});
        std::fprintf(stderr, "\n");
    } else if (shown_ != 100) {
        std::fprintf(stderr, "%s: 100%% (%zu/%zu)\n", label_.c_str(), done_, total_);
    }
}

}  // namespace vdxpack
