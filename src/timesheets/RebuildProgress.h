#pragma once

#include <functional>

class QProgressBar;

namespace RebuildProgress {

// A month rebuild as the timesheet windows and the month check run it: the
// shown datasets closed (closeShown), the bar shown as busy (the rebuild is
// one call of the server, with no steps to count), the rebuild run, the
// datasets opened again (openShown), the bar left full (range 0..1, value 1)
// and hidden. When the rebuild fails the month is as it was: the bar is
// hidden, the datasets are shown again (a failure there is passed over) and
// the rebuild's failure is thrown on for the window to report.
void Run(QProgressBar *bar, const std::function<void()> &closeShown, const std::function<void()> &openShown,
         const std::function<void()> &rebuild);

} // namespace RebuildProgress
