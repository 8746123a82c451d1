// Static checks of a template against the types of the data it will be
// rendered with. The data's record types are fixed (RecordType in value.h,
// with the kinds of their fields), so a misspelt field, a method called with
// the wrong arguments, a range over a record or a call of an undefined
// template is found in every branch, before any rendering reaches it.
//
// The checks follow the kind of the dot and of every variable: the dot is a
// `root` record in the main template; in a range it is the kind of the
// items, in a with the kind of the value; a sub-template is checked once for
// each kind of value it is called with (absent for a call without one), and
// its findings name the calls that lead to them. One that is never called
// is checked with a dot of any kind.
//
// An error is a finding that fails whenever a rendering reaches its
// element, whatever the data: it stands where the rendering's error would,
// with the same description ("can't evaluate field IP6 in type nodeData").
// A construct the checks cannot follow (a value of unknown kind) gives no
// error. An element that the kinds at hand never let a rendering reach (an
// arm whose condition cannot hold, the body of a range over nothing) is
// checked all the same, for the mistakes that wait there for other data;
// in a sub-template only when none of the kinds it is called with reaches
// it. A warning marks what renders but is almost surely wrong.
//
// The checks, by name:
//   errors
//     load                   the template does not load: the load error's description
//     field                  "can't evaluate field NAME in type TYPE": a field that the
//                            record does not have (with the nearest name as a suggestion),
//                            or a field of a text, an integer or a list; a method reached
//                            on a record that does not have it
//     arguments              "wrong number of args for Inc: want 1 got 0"; "Client is not a
//                            method but has arguments"
//     argument-type          an argument that a method's parameter does not take:
//                            "expected integer; found \"x\"", "wrong type for value;
//                            expected int; got string", "invalid value; expected int",
//                            "cannot assign nil to int"
//     range                  "range can't iterate over VALUE": a range over anything but a
//                            list or an absent value (VALUE as the rendering shows it for a
//                            constant; otherwise the rendering shows the value where the
//                            check says "a value of type T")
//     template               "no such template \"NAME\""
//     nil-command            "nil is not a command"
//     comparison             "error calling eq: incompatible types for comparison", "...:
//                            invalid type for comparison", "...: non-comparable type T"
//     len, index, slice      len, index and slice of kinds they refuse ("error calling len:
//                            len of type int"), and constant positions past the items of a
//                            list of known length ("error calling index: index out of
//                            range: 2")
//     undefined-variable     "undefined variable: $x": a variable read where no declaration
//                            of it has run, as in an else branch when only the first branch
//                            declared it
//     undeclared-assignment  "undefined variable: $x": an assignment with = to a variable
//                            that was never declared (or whose declaration has not run)
//   warnings
//     no-value               an action prints "<no value>": its value is always absent
//     always-true            an if (or a with followed by an else) on a record, or on a list
//                            that is never empty: the condition is always true
//     printf                 printf's directives do not fit its arguments: the output would
//                            hold a "%!" marker
//     always-empty           a field that is always empty where it is read (Ip6Nomask of the
//                            items of a list whose type says so)
//     unused-definition      a template defined and never called
//     unused-variable        a variable declared and never read
//
// Bounds: those of loading (nesting, size); time and memory grow in
// proportion to the template, each definition being checked at most
// kMaxCheckPasses + 1 times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "tmpl/value.h"

namespace tmpl {

enum class Severity : std::uint8_t { Error, Warning };

// A place in a template's text. `column` counts bytes from 1 (a rendering
// error's 0-based column plus one).
struct TextPlace {
  std::size_t offset = 0;
  std::size_t line = 1;
  std::size_t column = 1;
};

// A further place that explains a finding, such as the call that led to a
// finding inside a definition, or the name a misspelt field most likely means.
struct FindingNote {
  TextPlace place;
  std::string message;
};

struct Finding {
  TextPlace place;
  std::size_t length = 0;  // bytes of the element at `place`; 0 when unknown
  Severity severity = Severity::Error;
  std::string check;    // the name of the check that found it ("load" for a load failure)
  std::string message;  // for errors, the description a rendering would give
  std::vector<FindingNote> notes;
  // check "field": the name of the record that the misspelt one most
  // likely means ("Ip6"); empty when none is near.
  std::string suggestion{};
};

// A definition is checked at most this many times, for as many kinds of
// value it is called with; further kinds are checked together as values of
// any kind.
inline constexpr std::size_t kMaxCheckPasses = 16;

// Checks the template `text`, called `name`, for renderings with data of type
// `root`. Findings come in text order. A template that does not load gives one
// error, its load failure, at the offending token. Errors: out of memory.
base::Result<std::vector<Finding>> check_template(std::string_view name, std::string_view text,
                                                  const RecordType& root);

// ---- What an editor needs to know of a template ----

// What a value may be at some point: each kind it may have, and whether it
// may be of others the checks could not follow.
struct StaticKinds {
  std::vector<StaticKind> kinds;
  bool unknown = false;
};

struct DefinitionInfo {
  std::string name;
  std::size_t name_offset = 0;    // its quoted name
  std::size_t action_offset = 0;  // the "{{" of its {{define}} or {{block}}
  std::size_t end_offset = 0;     // just past its {{end}}
  bool is_block = false;
};

// A {{template}} or {{block}} call.
struct CallInfo {
  std::string name;
  std::size_t name_offset = 0;  // its quoted name
  std::size_t action_offset = 0;
};

// A field or method name in a chain: .SbcCurrent.Ip6 has two.
struct NameInfo {
  std::size_t offset = 0;  // its dot
  std::size_t length = 0;  // with its dot
  StaticKinds receiver;    // what it is read from (records, as a rule)
  StaticKinds yields;      // what it gives, where it is found
};

struct VariableInfo {
  std::string name;             // with its $
  std::size_t declared_at = 0;  // its declaration (the definition's start for $)
  StaticKinds kinds;            // what it may hold here (none: it may not be set)
};

struct ActionInfo {
  std::size_t begin = 0;  // its "{{"
  std::size_t end = 0;    // just past its "}}"
  StaticKinds dot;        // what the dot may be in it (no kinds: never reached)
  // The variables visible in it, innermost first; at most kMaxShownVariables.
  std::vector<VariableInfo> variables;
  bool more_variables = false;
};

inline constexpr std::size_t kMaxShownVariables = 100;

struct Analysis {
  std::vector<Finding> findings;  // as check_template() gives them
  bool loaded = false;
  // What was read: for a template that does not load, up to where it fails.
  std::vector<DefinitionInfo> definitions;
  std::vector<CallInfo> calls;
  std::vector<NameInfo> names;
  std::vector<ActionInfo> actions;  // in text order
};

// The findings of check_template(), with what the checks learnt of the
// template on the way: its definitions and calls, the kinds met at each
// name of a chain and in each action. For a template that does not load,
// what it was read up to the failure, as if everything open there was
// closed (so that an editor can complete what is being typed). Errors: out
// of memory.
base::Result<Analysis> analyse_template(std::string_view name, std::string_view text,
                                        const RecordType& root);

}  // namespace tmpl
