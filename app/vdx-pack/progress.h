#pragma once
// A one-line progress bar on standard error for long work. It redraws only
// when the shown percentage changes, and stays quiet when stderr is not a
// terminal unless asked to print (then it writes a line per 10%).
#include <cstddef>
#include <string>

namespace vdxpack {

class Progress {
public:
    Progress(std::string label, std::size_t total, bool quiet = false);
    ~Progress();
    void Advance(std::size_t n = 1, const std::string& item = {});
    // Shows 100 %; without it (an error unwinding) the bar stops where the work did.
    void Finish();

private:
    void Draw(const std::string& item);
    std::string label_;
    std::size_t total_;
    std::size_t done_ = 0;
    int shown_ = -1;
    bool quiet_;
    bool tty_;
    bool finished_ = false;
};

}  // namespace vdxpack
