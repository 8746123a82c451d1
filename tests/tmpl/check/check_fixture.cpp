/*
 * Gives the check tests one fixed site model and runs a template text against it in two ways. The
 * static checks see just the record type from root_type(), while a rendering reads the real values
 * of sample_data(), so a test can set what the checks predict beside what a run does. The rest
 * turns both results into plain data: filtered findings, a failure split into its parts, and a
 * finding written out for test messages.
 */
#include "check_fixture.h"

#include <gtest/gtest.h>

#include "model/model.h"

namespace tmpl::checks {

const RecordType& root_type() {
  return model::psap_type();
}

const Value& sample_data() {
  // Built on the first call and shared by the later ones; the const result keeps one test from
  // changing the model under another.
  static const Value data = [] {
    // (Texts built apart: GCC 12 takes the copy of a short literal into a
    // string for an overlapping one, and warns.)
    sitedata::yamlDataStruct site;
    site.PsapDNSName = std::string("s");
    site.PsapDNSDomain = std::string("d");
    site.PsapAsn = std::string("65001");
    site.SSHKeyName = std::string("k");
    site.SSHKeyString = std::string("ssh-ed25519 AAAA");
    site.ClusterNetPrefixIP6 = "fd00::/64";
    site.SbcLabels.ZelClient = std::string("c");
    site.SbcNetwork = {{"fd00::11/64", "10.0.0.11/24"}, {"fd00::12/64", "10.0.0.12/24"}};
    site.SrxNetwork = {{"fd00::1/64", "10.0.0.1/24"}, {"fd00::2/64", "10.0.0.2/24"}};
    model::psapData psap = model::derive(site).value();
    // Set after derive(), which fills the list; the current node thus equals item 0, and a
    // template may compare the two.
    psap.SbcCurrent = psap.SbcData[0];
    return model::to_value(psap).value();
  }();
  return data;
}

std::vector<Finding> findings_of(const std::string& text) {
  base::Result<std::vector<Finding>> found = check_template("t.tmpl", text, root_type());
  EXPECT_TRUE(found.ok()) << found.error().text;
  return found ? found.value() : std::vector<Finding>{};
}

std::vector<Finding> errors_of(const std::string& text) {
  std::vector<Finding> errors;
  for (Finding& finding : findings_of(text)) {
    if (finding.severity == Severity::Error) errors.push_back(std::move(finding));
  }
  return errors;
}

std::optional<RenderFailure> render_failure(const std::string& text) {
  base::Result<Template> loaded = parse("t.tmpl", text);
  EXPECT_TRUE(loaded.ok()) << loaded.error().text;
  if (!loaded) return std::nullopt;
  StringSink sink;
  base::Status rendered = render(loaded.value(), sample_data(), sink);
  if (rendered) return std::nullopt;
  // template: t.tmpl:LINE:COL: executing "NAME" at <ELEMENT>: DESCRIPTION
  const std::string& error = rendered.error().text;
  RenderFailure failure;
  // In `template: t.tmpl:1:3: executing "t.tmpl" at <.Bad>: ...` the prefix takes 17 characters,
  // so the line number starts at offset 17 and ends at the next colon.
  std::size_t at = std::string("template: t.tmpl:").size();
  std::size_t end = error.find(':', at);
  failure.line = std::stoul(error.substr(at, end - at));
  at = end + 1;
  end = error.find(':', at);
  failure.column = std::stoul(error.substr(at, end - at));
  at = error.find('"', end) + 1;
  // The mark searched for is six characters long, from the closing quote to `<`, hence the step of
  // 6 below.
  end = error.find("\" at <", at);
  failure.executing = error.substr(at, end - at);
  at = end + 6;
  end = error.find(">: ", at);
  failure.element = error.substr(at, end - at);
  failure.description = error.substr(end + 3);
  return failure;
}

std::string describe(const Finding& finding) {
  std::string text = std::to_string(finding.place.line) + ":" +
                     std::to_string(finding.place.column) + ": " +
                     (finding.severity == Severity::Error ? "error" : "warning") + ": " +
                     finding.message + " [" + finding.check + "]";
  for (const FindingNote& note : finding.notes) {
    text += "\n  " + std::to_string(note.place.line) + ":" + std::to_string(note.place.column) +
            ": note: " + note.message;
  }
  return text;
}

}  // namespace tmpl::checks
