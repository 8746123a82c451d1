// The keys of each record of the site data file and the fields they fill.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sitedata/site_data.h"

namespace sitedata {

// Ties one YAML key to the member it fills. The decoder visits the variant and picks the decoding
// routine from the member's type. A type other than string, bool or the pair list is decoded as a
// nested record, so it needs its own RecordFields specialization.
template <class Record>
struct Field {
  using Member = std::variant<std::string Record::*, bool Record::*,
                              std::vector<AddressPair> Record::*, Labels Record::*>;
  // Compared exactly, case included, with the key's text; the first equal row wins, so keys within
  // one table must differ.
  std::string_view key;
  Member member;
};

// Declared without a body, so decoding a record type that has no table fails to compile.
template <class Record>
struct RecordFields;

template <>
struct RecordFields<AddressPair> {
  static constexpr std::string_view kTypeName = "AddressPair";
  static constexpr std::array<Field<AddressPair>, 2> kFields = {{
      {"ip6", &AddressPair::IP6},
      {"ip4", &AddressPair::IP4},
  }};
};

template <>
struct RecordFields<Labels> {
  static constexpr std::string_view kTypeName = "Labels";
  // The size must equal the number of rows: a larger one would add a row with an empty key and a
  // null member pointer, which an empty key in the input would match. A row's position is also its
  // bit in the decoder's 32-bit FieldSet, so a table can hold at most 32 rows.
  static constexpr std::array<Field<Labels>, 11> kFields = {{
      {"zel:hostname", &Labels::ZelHostname},
      {"zel:component", &Labels::ZelComponent},
      {"zel:client", &Labels::ZelClient},
      {"zel:owner", &Labels::ZelOwner},
      {"zel:stage", &Labels::ZelStage},
      {"zel:app:envoy", &Labels::ZelAppEnvoy},
      {"zel:app:frr", &Labels::ZelAppFrr},
      {"zel:app:msq", &Labels::ZelAppMsq},
      {"zel:app:rtpengine", &Labels::ZelAppRtpengine},
      {"zel:app:kamailio", &Labels::ZelAppKamailio},
      {"zel:app:dns", &Labels::ZelAppDNS},
  }};
};

template <>
struct RecordFields<yamlDataStruct> {
  static constexpr std::string_view kTypeName = "yamlDataStruct";
  static constexpr std::array<Field<yamlDataStruct>, 9> kFields = {{
      {"psap:dns:name", &yamlDataStruct::PsapDNSName},
      {"psap:dns:domain", &yamlDataStruct::PsapDNSDomain},
      {"psap:asn", &yamlDataStruct::PsapAsn},
      {"ssh:key:name", &yamlDataStruct::SSHKeyName},
      {"ssh:key:string", &yamlDataStruct::SSHKeyString},
      {"cluster:net:prefix:ip6", &yamlDataStruct::ClusterNetPrefixIP6},
      {"sbc:network", &yamlDataStruct::SbcNetwork},
      {"srx:network", &yamlDataStruct::SrxNetwork},
      {"sbc:labels", &yamlDataStruct::SbcLabels},
  }};
};

// The top-level keys, for the document reader: it skips the values of the others.
constexpr auto top_level_keys() {
  // Taken from the decoder's own table, so a new row there also reaches the document reader. The
  // views point at string literals and stay valid after the return.
  constexpr auto& fields = RecordFields<yamlDataStruct>::kFields;
  std::array<std::string_view, fields.size()> keys{};
  for (std::size_t i = 0; i < fields.size(); ++i) keys[i] = fields[i].key;
  return keys;
}

// Type names printed after "into " for the other targets.
inline constexpr std::string_view kTextTypeName = "string";
inline constexpr std::string_view kFlagTypeName = "bool";
// Reported when the value as a whole is not a list; an item of the wrong kind is reported with
// AddressPair's kTypeName instead.
inline constexpr std::string_view kPairListTypeName = "[]AddressPair";

}  // namespace sitedata
