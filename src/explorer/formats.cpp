// The sets' output forms besides the report: csv, a set a line, and json, an
// array of sets.
#include "formats.h"

#include <array>
#include <charconv>
#include <cstddef>

namespace tarnwick {
namespace {

// A set's members separated by commas. It keeps the last set's text, since a
// set mostly shares all but its last member with the set before it; one per thread.
class TMembersText {
 public:
  std::string_view operator()(std::span<const std::int32_t> Set) {
    std::size_t i = 0;
    while (i < Size_ && i < Set.size() && Last_[i] == Set[i]) ++i;
    char* End = Text_.data() + (i > 0 ? Ends_[i - 1] : 0);
    for (; i < Set.size(); ++i) {
      if (i > 0) *End++ = ',';
      End = std::to_chars(End, Text_.data() + Text_.size(), Set[i]).ptr;
      Last_[i] = Set[i];
      Ends_[i] = std::size_t(End - Text_.data());
    }
    Size_ = Set.size();
    return {Text_.data(), End};
  }

 private:
  std::array<char, MaxSize * 12> Text_;
  std::array<std::int32_t, MaxSize> Last_;
  std::array<std::size_t, MaxSize> Ends_;  // where each member's digits end
  std::size_t Size_ = 0;                   // members in Last_
};

}  // namespace

TFormatSet CsvFormatter() {
  return [Members = TMembersText()](std::span<const std::int32_t> Set, std::string& Out) mutable {
    Out += Members(Set);
    Out += '\n';
  };
}

TFormatSet JsonFormatter() {
  return [Members = TMembersText()](std::span<const std::int32_t> Set, std::string& Out) mutable {
    Out += ",\n  [";
    Out += Members(Set);
    Out += ']';
  };
}

}  // namespace tarnwick
