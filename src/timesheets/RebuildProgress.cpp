#include "timesheets/RebuildProgress.h"

#include <QProgressBar>

namespace RebuildProgress {

void Run(QProgressBar *bar, const std::function<void()> &closeShown, const std::function<void()> &openShown,
         const std::function<void()> &rebuild)
{
    closeShown();
    bar->setRange(0, 0); // busy
    bar->reset();
    bar->setValue(0);
    bar->setVisible(true);
    bar->repaint();
    try {
        rebuild();
    } catch (...) {
        // The month is as it was: show it again, then report the failure.
        bar->setVisible(false);
        bar->setRange(0, 1);
        try {
            openShown();
        } catch (...) {
        }
        throw;
    }
    bar->setRange(0, 1);
    bar->setValue(1);
    openShown();
    bar->setVisible(false);
}

} // namespace RebuildProgress
