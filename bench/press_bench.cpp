// Cost per press over long use: 10,000 presses of Search in one window, offscreen.
// Prints the median time of presses 1-100 and 9,901-10,000, their ratio, and the
// resident memory added per press.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "U_Tarnwick.h"
#include "backend.h"
#include "qt/native.h"

namespace {

long ResidentKiB() {
  std::ifstream Status("/proc/self/status");
  std::string Key;
  long Value = 0;
  while (Status >> Key) {
    if (Key == "VmRSS:") return Status >> Value, Value;
    Status.ignore(1 << 10, '\n');
  }
  return 0;
}

double MedianMicroseconds(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  forms::Application.Initialize();
  auto Form = std::make_unique<TForm1>(nullptr);
  Form->Show();
  QApplication::processEvents();

  constexpr int Presses = 10000;
  std::vector<double> Micros(Presses);
  const long Before = ResidentKiB();
  for (int i = 0; i < Presses; ++i) {
    const auto Start = std::chrono::steady_clock::now();
    Form->SearcBtn->Click();
    QApplication::processEvents();  // the repaint a user would wait for
    Micros[std::size_t(i)] =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - Start).count();
  }
  const long After = ResidentKiB();

  const double First = MedianMicroseconds({Micros.begin(), Micros.begin() + 100});
  const double Last = MedianMicroseconds({Micros.end() - 100, Micros.end()});
  std::printf(
      "| presses 1-100, median | presses 9,901-10,000, median | ratio | memory per press |\n");
  std::printf("|---|---|---|---|\n");
  std::printf("| %.1f us | %.1f us | %.2f | %.0f bytes |\n", First, Last, Last / First,
              double(After - Before) * 1024.0 / Presses);
  Form.reset();
  forms::backend::Finalize();
  return 0;
}
