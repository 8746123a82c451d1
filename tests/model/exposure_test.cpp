// The model as templates see it: field names, their order, their values,
// and the method Inc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/model.h"
#include "tmpl/template.h"

namespace model {
namespace {

// Each field has its own text, so two swapped fields would show up in the rendered output. Its Idx
// of 2 is what the Inc test adds one to.
nodeData sample_node() {
  return nodeData{2, "sbc1-s.c.d", "fd00::2/64", "10.0.0.2/24", "fd00::2", "10.0.0.2"};
}

// Both lists hold two nodes, the length the record type gives for them; a list of another length
// is refused by to_value. The nodes in SrxData leave their last two texts empty, which matches the
// always_empty names checked further down.
psapData sample_model() {
  return psapData{
      .PsapDnsShortName = "s",
      .DnsZoneDomain = "c.d",
      .SSHKeyName = "key",
      .SSHKeyString = "ssh-ed25519 AAAA",
      .ASN = "007",
      .Client = "c",
      .SbcData = {nodeData{1, "sbc0-s.c.d", "a/1", "b/2", "a", "b"}, sample_node()},
      .SbcCurrent = sample_node(),
      .SrxData = {nodeData{1, "srx1", "x", "y", "", ""}, nodeData{2, "srx2", "z", "w", "", ""}},
      .ClusterNetPrefixIp6 = "fd00::/48",
  };
}

// Renders `text` against `data` and gives the output or the error text.
std::string render(const std::string& text, const tmpl::Value& data) {
  base::Result<tmpl::Template> loaded = tmpl::parse("t", text);
  if (!loaded) return loaded.error().text;
  tmpl::StringSink out;
  base::Status rendered = tmpl::render(loaded.value(), data, out);
  // When rendering fails, the text already in the sink is dropped and the error text is returned
  // in its place, so a single EXPECT_EQ can check either outcome.
  return rendered ? out.str() : rendered.error().text;
}

TEST(Exposure, NodeFieldsInOrderWithTheirValues) {
  base::Result<tmpl::Value> node = to_value(sample_node());
  ASSERT_TRUE(node.ok()) << node.error().text;
  const tmpl::RecordData& record = node.value().as_record();
  EXPECT_EQ(record.type->name, "nodeData");
  // The order matters beyond looks: {{.}} prints the values in this order and without their names.
  EXPECT_EQ(record.type->fields,
            (std::vector<std::string>{"Idx", "Hostname", "Ip6", "Ip4", "Ip6Nomask", "Ip4Nomask"}));
  EXPECT_EQ(render("{{.}}|{{.Idx}} {{.Ip6Nomask}} {{.Ip4Nomask}}", node.value()),
            "{2 sbc1-s.c.d fd00::2/64 10.0.0.2/24 fd00::2 10.0.0.2}|2 fd00::2 10.0.0.2");
}

TEST(Exposure, ModelFieldsInOrderWithTheirValues) {
  base::Result<tmpl::Value> model = to_value(sample_model());
  ASSERT_TRUE(model.ok()) << model.error().text;
  const tmpl::RecordData& record = model.value().as_record();
  EXPECT_EQ(record.type->name, "psapData");
  EXPECT_EQ(record.type->fields,
            (std::vector<std::string>{"PsapDnsShortName", "DnsZoneDomain", "SSHKeyName",
                                      "SSHKeyString", "ASN", "Client", "SbcData", "SbcCurrent",
                                      "SrxData", "ClusterNetPrefixIp6"}));
  // An empty text prints as nothing but keeps its separating space, so the srx1 node ends in "y"
  // and two spaces before its brace.
  EXPECT_EQ(render("{{.}}", model.value()),
            "{s c.d key ssh-ed25519 AAAA 007 c "
            "[{1 sbc0-s.c.d a/1 b/2 a b} {2 sbc1-s.c.d fd00::2/64 10.0.0.2/24 fd00::2 10.0.0.2}] "
            "{2 sbc1-s.c.d fd00::2/64 10.0.0.2/24 fd00::2 10.0.0.2} "
            "[{1 srx1 x y  } {2 srx2 z w  }] fd00::/48}");
  // %T gives the template's name for a type: a list puts [] before the name of its record.
  EXPECT_EQ(render("{{printf \"%T %T\" .SbcData .SbcCurrent}}", model.value()),
            "[]nodeData nodeData");
}

TEST(Exposure, IncIsAMethodOfTheModel) {
  base::Result<tmpl::Value> model = to_value(sample_model());
  ASSERT_TRUE(model.ok());
  // The argument may be a literal, a call or a field: 0 gives 1, the length 2 of SbcData gives 3,
  // and the Idx 2 of SbcCurrent gives 3.
  EXPECT_EQ(render("{{.Inc 0}} {{$.Inc (len .SbcData)}} {{.Inc .SbcCurrent.Idx}}", model.value()),
            "1 3 3");
  // This is the largest signed 64-bit number, so adding one cannot be represented. Inc returns an
  // error, and the template puts its own position and the failing call in front of it.
  EXPECT_EQ(render("{{.Inc 9223372036854775807}}", model.value()),
            "template: t:1:2: executing \"t\" at <.Inc>: error calling Inc: Inc: integer overflow");
}

// The types that templates are checked against come from the same rows as
// the values: every field has its kind and a line naming where it comes from.
TEST(Exposure, TypesGiveEachFieldItsKind) {
  const tmpl::RecordType& psap = psap_type();
  // The two lists run in parallel: the index found for a name in fields is used to get its type,
  // so they must be equally long.
  ASSERT_EQ(psap.field_types.size(), psap.fields.size());
  for (const tmpl::FieldType& field : psap.field_types) EXPECT_FALSE(field.description.empty());
  auto field = [&](std::string_view name) {
    const int index = psap.field_index(name);
    // ASSERT_GE would not compile here, because it returns without a value and this lambda returns
    // one.
    EXPECT_GE(index, 0) << name;
    return *psap.field_type(static_cast<std::size_t>(index));
  };
  EXPECT_EQ(tmpl::type_name(field("Client").kind), "string");
  EXPECT_NE(field("PsapDnsShortName").description.find("psap:dns:name"), std::string::npos);
  const tmpl::FieldType sbc = field("SbcData");
  EXPECT_EQ(tmpl::type_name(sbc.kind), "[]nodeData");
  EXPECT_EQ(sbc.items, 2);
  EXPECT_TRUE(sbc.always_empty.empty());
  const tmpl::FieldType srx = field("SrxData");
  EXPECT_EQ(srx.items, 2);
  // The same record type serves both lists, so the fields that stay empty in one of them are noted
  // on the list's field and not on nodeData.
  EXPECT_EQ(srx.always_empty, (std::vector<std::string>{"Ip6Nomask", "Ip4Nomask"}));
  const tmpl::FieldType current = field("SbcCurrent");
  // This has to stop the test on failure, since the next line follows the record pointer.
  ASSERT_EQ(current.kind.kind, tmpl::Kind::Record);
  const tmpl::RecordType& node = *current.kind.record;
  EXPECT_EQ(node.name, "nodeData");
  // Compared by address: the list and the single node must share one type object, not two equal
  // ones.
  EXPECT_EQ(sbc.kind.record, &node);
  ASSERT_EQ(node.field_types.size(), node.fields.size());
  EXPECT_EQ(node.field_types[0].kind.kind, tmpl::Kind::Int);  // Idx
  for (std::size_t i = 1; i < node.fields.size(); ++i) {
    EXPECT_EQ(node.field_types[i].kind.kind, tmpl::Kind::Text) << node.fields[i];
  }
  const tmpl::Method* inc = psap.method("Inc");
  ASSERT_NE(inc, nullptr);
  EXPECT_EQ(inc->result.kind, tmpl::Kind::Int);
  EXPECT_FALSE(inc->description.empty());
}

TEST(Exposure, ValuesHaveTheKindsOfTheirFields) {
  base::Result<tmpl::Value> model = to_value(sample_model());
  ASSERT_TRUE(model.ok());
  const tmpl::RecordData& record = model.value().as_record();
  // Holds the declared types against real values, position by position, so a type row that drifts
  // from what to_value produces fails here.
  for (std::size_t i = 0; i < record.fields.size(); ++i) {
    const tmpl::FieldType& type = *record.type->field_type(i);
    EXPECT_EQ(record.fields[i].kind(), type.kind.kind) << record.type->fields[i];
    // The kind alone only says that it is a list; the name also covers what the items are, and the
    // count must equal the declared one.
    if (type.kind.kind == tmpl::Kind::List) {
      EXPECT_EQ(record.fields[i].type_name(), tmpl::type_name(type.kind));
      EXPECT_EQ(static_cast<std::int64_t>(record.fields[i].as_list().items.size()), type.items);
    }
  }
}

TEST(Exposure, RefusesAListOfAnotherLength) {
  psapData three = sample_model();
  // Makes three nodes where the type says two.
  three.SbcData.push_back(sample_node());
  base::Result<tmpl::Value> model = to_value(three);
  ASSERT_FALSE(model.ok());
  EXPECT_EQ(model.error().text,
            "record psapData: field SbcData does not hold what its type says ([]nodeData)");
}

}  // namespace
}  // namespace model
