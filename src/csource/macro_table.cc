#include "csource/macro_table.h"

#include <cstddef>

namespace songpack {
namespace {

bool starts_identifier(std::string_view text) {
  return !text.empty() && !(text[0] >= '0' && text[0] <= '9') &&
         is_identifier_byte(static_cast<unsigned char>(text[0]));
}

bool is_identifier(std::string_view text) {
  if (!starts_identifier(text)) return false;
  for (char c : text) {
    if (!is_identifier_byte(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The name a #define or #undef line gives, or false with `*error` set.
bool macro_name(const std::vector<PpToken>& tokens, const char* directive, std::string* error) {
  if (tokens.empty()) {
    *error = std::string("no macro name given in #") + directive;
    return false;
  }
  if (tokens[0].kind != PpToken::Kind::Identifier) {
    *error = "macro names must be identifiers, not \"" + tokens[0].text + "\"";
    return false;
  }
  if (tokens[0].text == "defined") {
    *error = "\"defined\" cannot be used as a macro name";
    return false;
  }
  return true;
}

}  // namespace

bool parse_macro_option(char flag, std::string_view argument, MacroOption* option,
                        std::string* error) {
  size_t equals = argument.find('=');
  std::string_view head = argument.substr(0, equals);
  std::string_view name = head.substr(0, head.find('('));
  if (!is_identifier(name) || (flag == 'U' && name.size() != argument.size())) {
    *error =
        std::string("-") + flag + " " + std::string(argument) + ": macro names must be identifiers";
    return false;
  }
  if (flag == 'U') {
    *option = {MacroOption::Action::Undefine, std::string(name)};
    return true;
  }
  std::string body =
      equals == std::string_view::npos ? "1" : std::string(argument.substr(equals + 1));
  *option = {MacroOption::Action::Define, std::string(head) + " " + body};
  return true;
}

bool MacroTable::apply(const MacroOption& option, std::string* error) {
  std::vector<PpToken> tokens = pp_tokens(option.definition);
  return option.action == MacroOption::Action::Define ? define(tokens, error)
                                                      : undefine(tokens, error);
}

bool MacroTable::define(const std::vector<PpToken>& tokens, std::string* error) {
  if (!macro_name(tokens, "define", error)) return false;
  Macro macro;
  macro.defined = true;
  size_t body = 1;
  // A parenthesis right after the name, without a blank, opens a parameter list.
  if (tokens.size() > 1 && tokens[1].is("(") && !tokens[1].space_before) {
    macro.function_like = true;
    while (body < tokens.size() && !tokens[body].is(")")) ++body;
    if (body == tokens.size()) {
      *error = "missing ')' in the parameter list of " + tokens[0].text;
      return false;
    }
    ++body;
  }
  macro.body.assign(tokens.begin() + static_cast<std::ptrdiff_t>(body), tokens.end());
  if (!macro.body.empty()) macro.body.front().space_before = true;
  macros_[tokens[0].text] = std::move(macro);
  return true;
}

bool MacroTable::undefine(const std::vector<PpToken>& tokens, std::string* error) {
  if (!macro_name(tokens, "undef", error)) return false;
  macros_[tokens[0].text] = Macro{};
  return true;
}

MacroTable::State MacroTable::state(std::string_view name) const {
  auto found = macros_.find(name);
  if (found == macros_.end()) return State::Unmentioned;
  return found->second.defined ? State::Defined : State::Undefined;
}

// One expansion of an #if line. The tokens still to read are a stack, the next on top; a
// macro's body is pushed in place of its name, below it a mark that enables the macro again
// once its body has been read. So a body is rescanned together with what follows it.
class MacroTable::Expansion {
 public:
  Expansion(const MacroTable& table, Unmentioned unmentioned, std::vector<PpToken>* out,
            std::string* error)
      : table_(table), unmentioned_(unmentioned), out_(out), error_(error) {}

  bool run(const std::vector<PpToken>& tokens) {
    const std::string limit =
        std::to_string(MAX_EXPANDED_TOKENS) + " tokens, the most one #if " + "condition may hold";
    // Long as written, before any macro: what is too many is the line's own tokens.
    if (tokens.size() > MAX_EXPANDED_TOKENS) {
      *error_ = "this #if holds " + std::to_string(tokens.size()) + " tokens, more than " + limit;
      return false;
    }
    push(tokens);
    while (const PpToken* token = next()) {
      if (token->kind != PpToken::Kind::Identifier) {
        out_->push_back(*token);
      } else if (!identifier(*token)) {
        return false;
      }
      if (out_->size() > MAX_EXPANDED_TOKENS || pushed_ > MAX_EXPANDED_TOKENS) {
        *error_ = "the macros of this #if expand to more than " + limit;
        return false;
      }
    }
    return true;
  }

 private:
  struct Item {
    const PpToken* token;       // null for a mark
    const std::string* enable;  // the macro a mark enables again
  };

  void push(const std::vector<PpToken>& tokens) {
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) stack_.push_back({&*it, nullptr});
    pushed_ += tokens.size();
  }

  // The next token, enabling again each macro whose body ends before it; null at the end.
  const PpToken* next() {
    while (!stack_.empty()) {
      Item item = stack_.back();
      stack_.pop_back();
      if (item.token != nullptr) return item.token;
      disabled_.erase(*item.enable);
    }
    return nullptr;
  }

  // Whether the next token is `punctuator`; it is taken when it is.
  bool take(std::string_view punctuator) {
    const PpToken* token = next();
    if (token == nullptr) return false;
    if (token->is(punctuator)) return true;
    stack_.push_back({token, nullptr});
    return false;
  }

  bool identifier(const PpToken& token) {
    if (token.text == "defined") return defined_operator();
    auto found = table_.macros_.find(token.text);
    bool macro = found != table_.macros_.end() && found->second.defined;
    if (macro && disabled_.count(found->first) == 0) {
      if (!found->second.function_like) {
        stack_.push_back({nullptr, &found->first});
        disabled_.insert(found->first);
        push(found->second.body);
        return true;
      }
      if (take("(")) return skip_arguments(token);
    } else if (!macro && (token.text.compare(0, 6, "__has_") == 0 || unknown(found)) && take("(")) {
      // A compiler's test of headers or features, or a macro a header may define.
      return skip_arguments(token);
    }
    PpToken left = token;
    if (unknown(found)) left.kind = PpToken::Kind::UnknownName;
    out_->push_back(std::move(left));
    return true;
  }

  bool unknown(std::map<std::string, Macro, std::less<>>::const_iterator found) const {
    return found == table_.macros_.end() && unmentioned_ == Unmentioned::AreUnknown;
  }

  // "defined NAME" or "defined ( NAME )", the name never expanded.
  bool defined_operator() {
    bool parenthesis = take("(");
    const PpToken* name = next();
    if (name == nullptr || name->kind != PpToken::Kind::Identifier) {
      *error_ = "operator \"defined\" requires an identifier";
      return false;
    }
    if (parenthesis && !take(")")) {
      *error_ = "missing ')' after \"defined\"";
      return false;
    }
    PpToken answer;
    answer.kind = PpToken::Kind::Number;
    answer.space_before = true;
    switch (table_.state(name->text)) {
      case State::Defined:
        answer.text = "1";
        break;
      case State::Undefined:
        answer.text = "0";
        break;
      case State::Unmentioned:
        answer.text = "0";
        if (unmentioned_ == Unmentioned::AreUnknown) {
          answer.kind = PpToken::Kind::UnknownName;
          answer.text = name->text;
        }
        break;
    }
    out_->push_back(std::move(answer));
    return true;
  }

  // The arguments of a call, up to its closing parenthesis, stand for one unknown value.
  bool skip_arguments(const PpToken& callee) {
    int depth = 1;
    while (depth > 0) {
      const PpToken* token = next();
      if (token == nullptr) {
        *error_ = "unterminated argument list invoking " + callee.text;
        return false;
      }
      if (token->is("(")) ++depth;
      if (token->is(")")) --depth;
    }
    PpToken call = callee;
    call.kind = PpToken::Kind::UnknownCall;
    out_->push_back(std::move(call));
    return true;
  }

  const MacroTable& table_;
  const Unmentioned unmentioned_;
  std::vector<PpToken>* out_;
  std::string* error_;
  std::vector<Item> stack_;
  std::set<std::string_view> disabled_;
  size_t pushed_ = 0;
};

bool MacroTable::expand_condition(const std::vector<PpToken>& tokens, Unmentioned unmentioned,
                                  std::vector<PpToken>* expanded, std::string* error) const {
  expanded->clear();
  return Expansion(*this, unmentioned, expanded, error).run(tokens);
}

}  // namespace songpack
