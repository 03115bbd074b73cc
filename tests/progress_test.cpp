// The progress lines a scheduler reads: a search that grows its bound starts each
// bound's share anew, total growing with the bounds, done never falling.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "progress.h"

namespace {

using namespace tarnwick::cli;

struct TLine {
  double Done = -1;
  int Total = -1;
  unsigned long long Below = 0;
};

// What a report in Form writes while Calls drive it, as lines; Bytes: how many it wrote.
std::vector<TLine> Written(TProgressForm Form, const std::function<void(TProgressReport&)>& Calls,
                           long* Bytes = nullptr) {
  std::FILE* f = std::tmpfile();
  EXPECT_TRUE(f);
  if (!f) return {};
  {
    TProgressReport Report(Form, f);
    Calls(Report);
  }
  if (Bytes) *Bytes = std::ftell(f);
  std::rewind(f);
  std::vector<TLine> Got;
  char Text[256];
  while (std::fgets(Text, sizeof Text, f)) {
    TLine l;
    EXPECT_EQ(std::sscanf(Text, "{\"done\":%lf,\"total\":%d,", &l.Done, &l.Total), 2) << Text;
    if (const char* b = std::strstr(Text, "\"below\":")) std::sscanf(b, "\"below\":%llu", &l.Below);
    Got.push_back(l);
  }
  std::fclose(f);
  return Got;
}

TEST(ProgressLines, EachBoundStartsAnewAndTheTotalGrows) {
  const std::vector<TLine> Got = Written(TProgressForm::Json, [](TProgressReport& Report) {
    Report.Bound(64);
    Report(0.5);
    Report.Bound(128);
    Report(0.25);
    Report(0.1);  // a late report from another thread
    Report.Bound(256);
    Report(0.9);
    Report.End(true);
  });
  ASSERT_GE(Got.size(), 4u);
  // the first line of each bound: its share at 0, on top of the bounds before
  std::vector<TLine> Starts;
  for (std::size_t i = 0; i < Got.size(); ++i) {
    if (i == 0 || Got[i].Below != Got[i - 1].Below) Starts.push_back(Got[i]);
  }
  ASSERT_EQ(Starts.size(), 3u);
  for (std::size_t k = 0; k < Starts.size(); ++k) {
    EXPECT_EQ(Starts[k].Below, 64u << k);
    EXPECT_EQ(Starts[k].Done, 100.0 * double(k)) << "bound " << (64u << k);
    EXPECT_EQ(Starts[k].Total, 100 * int(k + 1));
  }
  for (std::size_t i = 1; i < Got.size(); ++i) EXPECT_GE(Got[i].Done, Got[i - 1].Done);
  EXPECT_EQ(Got.back().Done, 300.0);
  EXPECT_EQ(Got.back().Total, 300);
}

// Asked for a bar where there is no terminal: nothing at all.
TEST(ProgressLines, NoBarWithoutATerminal) {
  long Bytes = -1;
  Written(TProgressForm::Bar, [](TProgressReport& Report) {
    Report.Bound(64);
    Report(0.5);
    Report.End(true);
  }, &Bytes);
  EXPECT_EQ(Bytes, 0);
}

}  // namespace
