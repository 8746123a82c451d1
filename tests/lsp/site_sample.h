// A site data file for the tests of values and key lines, and a template's
// context that asks about it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lsp/template_features.h"
#include "marked_text.h"

namespace lsp {

// Line numbers (from 1) in the comments. sbc:network has a third pair,
// which the model leaves out.
inline constexpr std::string_view kSampleSite =
    "psap:dns:name: bern\n"                    // 1
    "psap:dns:domain: example.ch\n"            // 2
    "psap:asn: 65001\n"                        // 3
    "ssh:key:name: k1\n"                       // 4
    "ssh:key:string: ssh-ed25519 AAAA\n"       // 5
    "cluster:net:prefix:ip6: fd00::/64\n"      // 6
    "sbc:network:\n"                           // 7
    "  - ip6: fd00::11/64\n"                   // 8
    "    ip4: 10.0.0.11/24\n"                  // 9
    "  - ip6: fd00::12/64\n"                   // 10
    "    ip4: 10.0.0.12/24\n"                  // 11
    "  - ip6: fd00::13/64\n"                   // 12
    "    ip4: 10.0.0.13/24\n"                  // 13
    "srx:network:\n"                           // 14
    "  - {ip6: \"fd00::1\", ip4: 10.0.0.1}\n"  // 15
    "  - {ip6: \"fd00::2\", ip4: 10.0.0.2}\n"  // 16
    "sbc:labels:\n"                            // 17
    "  zel:client: acme\n";                    // 18

// A template with "@" marking the place, asked about with `site` as the
// open text of /w/site.yaml (no site file when `site` is nothing).
class Asked {
 public:
  explicit Asked(std::string text_with_mark, std::optional<std::string_view> site = kSampleSite) {
    Marked m = marked(text_with_mark);
    offset_ = m.offset;
    text_ = std::move(m.text);
    if (site) site_ = std::string(*site);
  }
  TemplateContext context() const {
    TemplateContext at{"t.tmpl", text_, offset_, std::nullopt, std::nullopt};
    if (site_) {
      at.site_path = "/w/site.yaml";
      at.site_text = *site_;
    }
    return at;
  }
  const std::string& text() const { return text_; }
  std::size_t offset() const { return offset_; }

 private:
  std::string text_;
  std::size_t offset_ = 0;
  std::optional<std::string> site_;
};

}  // namespace lsp
