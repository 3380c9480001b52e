// Both history databases made from the bundled schemas, the millisecond
// counter at 1: normalised times end in .001, .002, ... in the order made.
#pragma once

#include <cctype>
#include <string>

#include "import/convert.h"
#include "tests/support/test_db.h"

class TablesTest : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    CreateBundledDatabases();
    SetMillisecondCounter(1);
  }
};

// Names a parameterised test after its case's name (letters and digits kept).
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
    std::string name = param.param.name;
    for (char& ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
  }
};
