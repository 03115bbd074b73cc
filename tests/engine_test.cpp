/*
 * Checks TPrimeSearch from the table up: first its contents, then the mean test that looks
 * quotients up in it, then the whole search against a stored report. Each test makes its own
 * TPrimeSearch, so no table carries over between them; only the constant prime list and report are
 * shared. The mean tests build the table first, while the search tests leave that to
 * SearchTriples.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "prime_search.h"

namespace {

using tarnwick::TPrimeSearch;

// Ascending, and compared as a whole vector, so a table with the right primes in another order
// fails too.
const std::vector<std::int32_t> TwoDigitPrimes{11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47,
                                               53, 59, 61, 67, 71, 73, 79, 83, 89, 97};

// The lines of the report, from the file every test of the program compares with.
std::vector<std::string> ReadReport() {
  // The path is joined by the preprocessor's adjacent literals, so TARNWICK_TEST_DATA has to be a
  // quoted string.
  std::ifstream File(TARNWICK_TEST_DATA "/report.txt");
  std::vector<std::string> Lines;
  for (std::string Line; std::getline(File, Line);) Lines.push_back(Line);
  return Lines;
}
const std::vector<std::string> Report = ReadReport();

// Runs one search appending to Lines, as the window does with its memo.
void SearchInto(TPrimeSearch& Search, std::vector<std::string>& Lines) {
  Search.SearchTriples([&Lines](const std::string& Line) { Lines.push_back(Line); });
}

TEST(PrimeTable, StartsEmptyAndHoldsTheTwoDigitPrimes) {
  TPrimeSearch Search;
  EXPECT_TRUE(Search.Primes.empty());
  Search.MakePrimeTable();
  EXPECT_EQ(Search.Primes, TwoDigitPrimes);
}

TEST(PrimeTable, RebuildingReplacesInsteadOfGrowing) {
  TPrimeSearch Search;
  // None of these belongs in the table, so a build that kept old entries would show them, and the
  // second build would show doubled ones.
  Search.Primes = {2, 4, 6};
  Search.MakePrimeTable();
  Search.MakePrimeTable();
  EXPECT_EQ(Search.Primes, TwoDigitPrimes);
}

struct MeanCase {
  const char* Name;
  std::int32_t Sum;
  std::int32_t Count;
  bool Expected;
  // GoogleTest finds this by argument-dependent lookup and prints the call instead of the struct's
  // raw bytes.
  friend void PrintTo(const MeanCase& c, std::ostream* os) {
    *os << "MeanIsPrime(" << c.Sum << ", " << c.Count << ")";
  }
};

constexpr std::int32_t Lowest = std::numeric_limits<std::int32_t>::min();  // over -1: no int32

class MeanIsPrimeTest : public testing::TestWithParam<MeanCase> {};

TEST_P(MeanIsPrimeTest, Decides) {
  TPrimeSearch Search;
  Search.MakePrimeTable();
  EXPECT_EQ(Search.MeanIsPrime(GetParam().Sum, GetParam().Count), GetParam().Expected);
}

// Several false cases have a truncated quotient that is prime, so only the remainder rules them
// out: 95 / 2 gives 47 and 130 / 3 gives 43. Others divide evenly but fall outside the table, as
// 14 / 2 = 7 and 202 / 2 = 101 do. Two negatives give 29, which is in it.
INSTANTIATE_TEST_SUITE_P(Cases, MeanIsPrimeTest,
                         testing::Values(MeanCase{"PairMeanIsPrime", 58, 2, true},
                                         MeanCase{"PairMeanIsComposite", 24, 2, false},
                                         MeanCase{"TripleMeanIsPrime", 129, 3, true},
                                         MeanCase{"SumNotAMultipleOfThree", 130, 3, false},
                                         MeanCase{"OddSumOfTwo", 59, 2, false},
                                         MeanCase{"OddSumWhoseHalfRoundsToAPrime", 95, 2, false},
                                         MeanCase{"QuotientBelowTheTable", 14, 2, false},
                                         MeanCase{"OneDigitPrimeIsNotInTheTable", 21, 3, false},
                                         MeanCase{"QuotientIsTheLastEntry", 194, 2, true},
                                         MeanCase{"QuotientAboveTheLastEntry", 198, 2, false},
                                         MeanCase{"PrimeQuotientAboveTheTable", 202, 2, false},
                                         MeanCase{"NegativeSum", -58, 2, false},
                                         MeanCase{"NegativeSumAndCount", -58, -2, true},
                                         MeanCase{"NegativeCount", 58, -2, false},
                                         MeanCase{"CountZeroIsNoDivisionByZero", 58, 0, false},
                                         MeanCase{"LowestSumOverMinusOne", Lowest, -1, false}),
                         [](const testing::TestParamInfo<MeanCase>& Info) {
                           // GoogleTest needs these names unique within the suite and free of
                           // spaces and punctuation.
                           return Info.param.Name;
                         });

TEST(MeanIsPrime, IsFalseOnAnEmptyTable) {
  TPrimeSearch Search;
  // The same arguments give true once the table is built, since 58 / 2 = 29.
  EXPECT_FALSE(Search.MeanIsPrime(58, 2));
}

TEST(Search, AppendsTheReportBelowLinesAlreadyThere) {
  TPrimeSearch Search;
  // The leading tab and trailing space would reveal any trimming of existing lines.
  std::vector<std::string> Lines{"typed by the user", "\tkept as it was "};
  SearchInto(Search, Lines);

  std::vector<std::string> Expected{"typed by the user", "\tkept as it was "};
  Expected.insert(Expected.end(), Report.begin(), Report.end());
  EXPECT_EQ(Lines, Expected);
}

TEST(Search, EverySearchAppendsTheSameReportAgain) {
  TPrimeSearch Search;
  std::vector<std::string> Lines;
  SearchInto(Search, Lines);
  SearchInto(Search, Lines);

  std::vector<std::string> Expected = Report;
  Expected.insert(Expected.end(), Report.begin(), Report.end());
  EXPECT_EQ(Lines, Expected);
  // Still 21 entries after two searches, so the second did not add to the first's table.
  EXPECT_EQ(Search.Primes, TwoDigitPrimes);
}

TEST(Search, SetsFailingALaterTestYieldNothing) {
  TPrimeSearch Search;
  Search.MakePrimeTable();
  // 11, 47, 83 passes the first test and fails the second: (47+83)/2 = 65.
  EXPECT_TRUE(Search.MeanIsPrime(11 + 47, 2));
  EXPECT_FALSE(Search.MeanIsPrime(47 + 83, 2));

  std::vector<std::string> Lines;
  SearchInto(Search, Lines);
  // This matches text, so 83 fails the test as a member, as a mean or within a longer number.
  for (const std::string& Line : Lines) EXPECT_EQ(Line.find("83"), std::string::npos) << Line;
}

}  // namespace
