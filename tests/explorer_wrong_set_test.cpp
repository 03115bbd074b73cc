// The listing, on the explorer whose search hands on the set TARNWICK_WRONG_SET names
// wrong: the places it tells to take the text up from all come before that set.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "explorer.h"
#include "formats.h"

namespace {

using namespace tarnwick;

TEST(WrongSet, AListingTakenUpFromItsLastPlaceMeetsTheSetAgain) {
  ::setenv("TARNWICK_WRONG_SET", "227,251,311", 1);  // the 152nd of the 304, its task's second
  const TFamily f{3, 3};
  std::string Text;
  std::size_t Task = 0, Cut = 0;
  TListingPlace Place{.Written = [&](std::size_t t) { Task = t, Cut = Text.size(); }};
  const auto Slowly = [&](std::string_view Block) {
    Text += Block;
    // the writing thread tells a place after each block, the wrong set's task's too
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  };
  EXPECT_THROW(WriteFamily(f, {.Jobs = 4}, CsvFormatter(), Slowly, &Place), TCheckFailed);
  EXPECT_TRUE(Text.ends_with("\n223,751,823\n227,239,467\n")) << "not the sets before it: " << Text;
  ASSERT_GT(Task, 0u);
  ASSERT_LE(Cut, Text.size());

  Place = {.First = Task, .Written = {}};
  std::string Rest;
  EXPECT_THROW(WriteFamily(f, {.Jobs = 4}, CsvFormatter(),
                           [&](std::string_view Block) { Rest += Block; }, &Place),
               TCheckFailed)
      << "taken up from task " << Task << ", the listing passes the wrong set";
  EXPECT_EQ(Text.substr(0, Cut) + Rest, Text);
}

}  // namespace
