#include <gtest/gtest.h>

#include "table/table_scale.h"

namespace vellisar {
namespace {

// The scale and the layout choice live for the whole run; no test may hand them to the next.
class TableScaleReset : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { resetTableScaleForTests(); }
  void OnTestEnd(const ::testing::TestInfo&) override { resetTableScaleForTests(); }
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TableScaleReset);
  return true;
}();

}  // namespace
}  // namespace vellisar
