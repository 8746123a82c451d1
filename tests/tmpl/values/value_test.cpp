// The value model: type names, truth, record descriptors.
#include "tmpl/value.h"

#include <gtest/gtest.h>

#include "value_builders.h"

namespace tmpl {
namespace {

using namespace tmpl::testing;

// Checks the value model that the printing code rests on: type names, truth, building records and
// looking up their members. Values are made through factory functions; only the record factory can
// fail, and it returns a result to be tested before use. A record type lists its field names in
// order, and a record's values are matched to them by position.
struct ValueCase {
  const char* what;
  Value value;
  std::string type_name;
  bool truth;
};

// Numbers are false at zero, negative zero included, and texts and lists when they are empty.
// Contents do not count: the text "0" and a list holding only 0 are both true, and so is a record
// whose fields are all empty. A list built without an element type is named []interface {}.
TEST(Value, NamesTypesAndDecidesTruth) {
  const std::vector<ValueCase> cases = {
      {"absent", Nil(), "<nil>", false},
      {"true", B(true), "bool", true},
      {"false", B(false), "bool", false},
      {"zero", I(0), "int", false},
      {"negative", I(-1), "int", true},
      {"zero byte", Y(0), "uint8", false},
      {"byte", Y(7), "uint8", true},
      {"zero float", F(0.0), "float64", false},
      {"negative zero float", F(-0.0), "float64", false},
      {"float", F(0.5), "float64", true},
      {"empty text", T(""), "string", false},
      {"text", T("0"), "string", true},
      {"empty typed list", L({}, "nodeData"), "[]nodeData", false},
      {"mixed list", L({I(0)}), "[]interface {}", true},
      {"record, even with empty fields", Value::record(node_type(), {T(""), T(""), T("")}).value(),
       "nodeData", true},
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(c.value.type_name(), c.type_name) << c.what;
    EXPECT_EQ(c.value.truth(), c.truth) << c.what;
  }
}

// A wrong count is an error and never pads or cuts the record; the message gives both numbers,
// such as 1 values for 3 fields. ASSERT ends the test before value() or error() is read from the
// wrong kind of result.
TEST(Value, RecordTakesExactlyOneValuePerDeclaredField) {
  base::Result<Value> exact = Value::record(node_type(), {I(1), T("a"), T("b")});
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(exact.value().as_record().fields.size(), 3u);
  base::Result<Value> too_few = Value::record(node_type(), {I(1)});
  ASSERT_FALSE(too_few.ok());
  EXPECT_EQ(too_few.error().text, "record nodeData: 1 values for 3 fields");
  base::Result<Value> too_many = Value::record(node_type(), {I(1), T("a"), T("b"), T("extra")});
  ASSERT_FALSE(too_many.ok());
  EXPECT_EQ(too_many.error().text, "record nodeData: 4 values for 3 fields");
}

// A null pointer still gives a value of kind Text, not an absent one, so it reads as "" and
// callers need no null check.
TEST(Value, TextFromNullPointerIsEmpty) {
  const Value v = Value::text(std::shared_ptr<const std::string>());
  EXPECT_EQ(v.kind(), Kind::Text);
  EXPECT_EQ(v.as_text(), "");
}

// Asking an integer for its text, items or fields gives empty contents, so code that skips the
// kind check sees nothing instead of failing.
TEST(Value, AccessorsOfAnotherKindAreHarmless) {
  const Value n = I(5);
  EXPECT_EQ(n.as_text(), "");
  EXPECT_TRUE(n.as_list().items.empty());
  EXPECT_TRUE(n.as_record().fields.empty());
}

// field_index gives the position within the record's fields, or -1 if there is none; method gives
// a null pointer. Case matters, and the two lookups stay apart: Inc is not found as a field, nor
// Client as a method.
TEST(RecordType, FindsFieldsAndMethodsByExactName) {
  const RecordType type{"psapData",
                        {"Client", "SbcData"},
                        {Method{"Inc", {Kind::Int}, [](const Value&, std::span<const Value> args) {
                                  // The body reads args[0], so it relies on the one Int operand
                                  // that the method declares. This test only looks the method up
                                  // and does not call it.
                                  return base::Result<Value>(Value::integer(args[0].as_int() + 1));
                                }}}};
  EXPECT_EQ(type.field_index("Client"), 0);
  EXPECT_EQ(type.field_index("SbcData"), 1);
  EXPECT_EQ(type.field_index("client"), -1);
  EXPECT_EQ(type.field_index("Inc"), -1);
  // ASSERT is needed here because the next check goes through the pointer.
  ASSERT_NE(type.method("Inc"), nullptr);
  EXPECT_EQ(type.method("Inc")->params, std::vector<Kind>{Kind::Int});
  EXPECT_EQ(type.method("inc"), nullptr);
  EXPECT_EQ(type.method("Client"), nullptr);
}

}  // namespace
}  // namespace tmpl
