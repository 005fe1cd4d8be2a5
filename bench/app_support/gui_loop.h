#ifndef BRIXO_BENCH_APP_SUPPORT_GUI_LOOP_H_
#define BRIXO_BENCH_APP_SUPPORT_GUI_LOOP_H_

#include <QApplication>
#include <chrono>
#include <functional>
#include <memory>

namespace brixo::bench {

inline constexpr std::chrono::milliseconds kGuiWait{10000};

// The GUI the app tests and the gallery use: a fixed font, offscreen, and
// the program's scenes in the storyboard.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv);

// Runs the GUI loop until `done` holds; false when `timeout` passed first.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kGuiWait);

// Runs the GUI loop for `span`.
void RunFor(std::chrono::milliseconds span);

}  // namespace brixo::bench

#endif  // BRIXO_BENCH_APP_SUPPORT_GUI_LOOP_H_
