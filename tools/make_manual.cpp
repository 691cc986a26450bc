// SPDX-License-Identifier: GPL-3.0-or-later
// Turns a manual written as plain text into a man page, and into C++ string literals for the program:
// the whole text, which the window prints for --help, and the synopsis's forms, with which the batch
// command's --help begins, so that the page and the programs say the same from one file.
//
//   make_manual TEXT PAGE.1 HELP.inc SYNOPSIS.inc SECTION DATE SOURCE
//
// The text's layout:
//   - lines starting with "#" before the first section are comments, for neither output;
//   - a line of capitals at column 0 starts a section ("EXIT STATUS");
//   - under NAME, one line "    name - what it does"; under SYNOPSIS, one form of the command a line;
//   - under EXAMPLES, every line at indent 4 is a command, kept as it is;
//   - elsewhere a line at indent 4 followed by lines at indent 8 is a tagged item: the line is the tag
//     (with the start of the body after three spaces, as in "0   every file succeeded") and the lines at
//     indent 8 its body, whose paragraphs are separated by empty lines;
//   - any other lines at indent 4 are paragraphs, separated by empty lines.
// In tags and in the synopsis, options (words from "-") are bold and runs of capitals (FILE, X,Y) are
// placeholders in italics; "name(1)" anywhere names a manual page in bold.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Line {
  int indent = 0;     // -1 for an empty line
  std::string text;   // without the indent
};

std::vector<Line> ReadLines(std::istream& in) {
  std::vector<Line> lines;
  for (std::string raw; std::getline(in, raw);) {
    std::size_t start = raw.find_first_not_of(' ');
    if (start == std::string::npos) {
      lines.push_back({-1, ""});
    } else {
      lines.push_back({static_cast<int>(start), raw.substr(start)});
    }
  }
  return lines;
}

bool IsHeading(const Line& line) {
  if (line.indent != 0 || line.text.empty()) return false;
  for (char c : line.text) {
    if (!std::isupper(static_cast<unsigned char>(c)) && c != ' ') return false;
  }
  return true;
}

// Text with roff's special characters escaped: backslashes, and hyphens as the minus that options need.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

// Prose: escaped, with "name(1)" references in bold.
std::string Prose(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t open = text.find('(', i);
    if (open == std::string::npos) break;
    std::size_t start = open;
    while (start > i && IsWordChar(text[start - 1])) --start;
    bool reference = start < open && open + 2 < text.size() && std::isdigit(static_cast<unsigned char>(text[open + 1])) &&
                     text[open + 2] == ')' && std::islower(static_cast<unsigned char>(text[start]));
    if (!reference) {
      out += Escape(text.substr(i, open + 1 - i));
      i = open + 1;
      continue;
    }
    out += Escape(text.substr(i, start - i)) + "\\fB" + Escape(text.substr(start, open - start)) + "\\fR";
    out += text.substr(open, 3);
    i = open + 3;
  }
  return out + Escape(text.substr(i));
}

// A tag or synopsis line: options bold, capitals italic, the program's name bold.
std::string Marked(const std::string& text, const std::string& program) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    bool wordStart = i == 0 || !IsWordChar(text[i - 1]);
    if (wordStart && c == '-' && i + 1 < text.size() && (std::isalpha(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '-')) {
      std::size_t end = i + 1;
      while (end < text.size() && IsWordChar(text[end])) ++end;
      out += "\\fB" + Escape(text.substr(i, end - i)) + "\\fR";
      i = end;
    } else if (wordStart && std::isupper(static_cast<unsigned char>(c))) {
      std::size_t end = i;
      while (end < text.size() && (std::isupper(static_cast<unsigned char>(text[end])) || std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
      if (end < text.size() && std::islower(static_cast<unsigned char>(text[end]))) {
        while (end < text.size() && IsWordChar(text[end])) ++end;  // a word such as "Vitrello": roman
        out += Escape(text.substr(i, end - i));
      } else {
        out += "\\fI" + Escape(text.substr(i, end - i)) + "\\fR";
      }
      i = end;
    } else if (wordStart && text.compare(i, program.size(), program) == 0 &&
               (i + program.size() == text.size() || !IsWordChar(text[i + program.size()]))) {
      out += "\\fB" + Escape(program) + "\\fR";
      i += program.size();
    } else {
      out += Escape(std::string(1, c));
      ++i;
    }
  }
  return out;
}

// A line of roff text; one that would start with a control character is guarded.
void Text(std::ostream& out, const std::string& roff) {
  if (!roff.empty() && (roff[0] == '.' || roff[0] == '\'')) out << "\\&";
  out << roff << '\n';
}

class PageWriter {
 public:
  PageWriter(const std::vector<Line>& lines, std::ostream& out) : lines_(lines), out_(out) {}

  void Write(const std::string& program, const std::string& section, const std::string& date,
             const std::string& source) {
    std::string title;
    for (char c : program) title += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out_ << ".\\\" Made from the program's manual text; edit that text, not this page.\n";
    out_ << ".TH " << Escape(title) << ' ' << section << ' ' << date << " \"" << source << "\" \"User Commands\"\n";
    out_ << ".nh\n";
    program_ = program;
    while (next_ < lines_.size()) {
      const Line& line = lines_[next_++];
      if (line.indent < 0) continue;
      if (!IsHeading(line)) throw std::runtime_error("text before the first section: " + line.text);
      out_ << ".SH " << (line.text.find(' ') == std::string::npos ? line.text : "\"" + line.text + "\"") << '\n';
      Section(line.text);
    }
  }

 private:
  bool AtSectionEnd() const { return next_ >= lines_.size() || IsHeading(lines_[next_]); }

  // The next run of lines at one indent, up to an empty line or another indent.
  std::vector<std::string> Run(int indent) {
    std::vector<std::string> run;
    while (next_ < lines_.size() && lines_[next_].indent == indent) run.push_back(lines_[next_++].text);
    return run;
  }

  void SkipEmpty() {
    while (next_ < lines_.size() && lines_[next_].indent < 0) ++next_;
  }

  void Section(const std::string& name) {
    bool first = true;
    for (SkipEmpty(); !AtSectionEnd(); SkipEmpty()) {
      int indent = lines_[next_].indent;
      if (indent != 4) throw std::runtime_error("line at indent " + std::to_string(indent) + " in " + name);
      if (name == "NAME") {
        Text(out_, Escape(lines_[next_++].text));
      } else if (name == "SYNOPSIS") {
        for (const std::string& form : Run(4)) {
          if (!first) out_ << ".br\n";
          Text(out_, Marked(form, program_));
          first = false;
        }
      } else if (name == "EXAMPLES") {
        out_ << (first ? "" : ".PP\n") << ".nf\n.RS\n";
        for (const std::string& command : Run(4)) Text(out_, Escape(command));
        out_ << ".RE\n.fi\n";
      } else {
        Block(first);
      }
      first = false;
    }
  }

  // A paragraph of prose, an item with its body at indent 8, or a table of one-line items ("TAG   TEXT").
  void Block(bool first) {
    std::vector<std::string> run = Run(4);
    bool table = run.front().find("   ") != std::string::npos;
    bool item = !table && run.size() == 1 && next_ < lines_.size() && lines_[next_].indent == 8;
    if (!item && !table) {
      if (!first) out_ << ".PP\n";
      for (const std::string& text : run) Text(out_, Prose(text));
      return;
    }
    if (item) {
      out_ << ".TP\n";
      Text(out_, Marked(run.front(), program_));
    } else {
      for (const std::string& text : run) {
        std::size_t gap = text.find("   ");
        if (gap == std::string::npos) {
          Text(out_, Prose(text));  // the previous item's text goes on
          continue;
        }
        out_ << ".TP\n";
        Text(out_, Marked(text.substr(0, gap), program_));
        Text(out_, Prose(text.substr(text.find_first_not_of(' ', gap))));
      }
    }
    // Lines at indent 8 right after the tag, or after a table's last line, go on with its text.
    bool goesOn = next_ < lines_.size() && lines_[next_].indent == 8;
    Body(goesOn);
  }

  // The paragraphs at indent 8 that follow an item; the first one goes on with the item's text or not.
  void Body(bool goesOn) {
    bool paragraph = goesOn;
    while (true) {
      std::vector<std::string> body = Run(8);
      if (!body.empty()) {
        if (!paragraph) out_ << ".IP\n";
        for (const std::string& text : body) Text(out_, Prose(text));
        paragraph = false;
      }
      std::size_t after = next_;
      SkipEmpty();
      if (next_ >= lines_.size() || lines_[next_].indent != 8) {
        if (next_ < lines_.size() && lines_[next_].indent > 8) {
          throw std::runtime_error("line at indent " + std::to_string(lines_[next_].indent) + ": " + lines_[next_].text);
        }
        next_ = after;
        return;
      }
    }
  }

  const std::vector<Line>& lines_;
  std::ostream& out_;
  std::string program_;
  std::size_t next_ = 0;
};

// The text as a raw string literal, with a delimiter that the text does not contain.
void WriteHelpLiteral(const std::string& text, std::ostream& out) {
  std::string delimiter = "manual";
  while (text.find(")" + delimiter + "\"") != std::string::npos) delimiter += "_";
  out << "// Made from the program's manual text.\nR\"" << delimiter << "(" << text << ")" << delimiter << "\"\n";
}

// The lines of the SYNOPSIS section's first paragraph: the command's forms, one a line.
std::string SynopsisForms(const std::vector<Line>& lines) {
  std::size_t i = 0;
  while (i < lines.size() && !(lines[i].indent == 0 && lines[i].text == "SYNOPSIS")) ++i;
  if (i == lines.size()) throw std::runtime_error("no SYNOPSIS section");
  std::string forms;
  for (++i; i < lines.size() && lines[i].indent == 4; ++i) forms += lines[i].text + '\n';
  if (forms.empty()) throw std::runtime_error("no form in the SYNOPSIS section");
  return forms;
}

// The program's name, from the NAME section's line "name - what it does".
std::string ProgramName(const std::vector<Line>& lines) {
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].indent == 0 && lines[i].text == "NAME") {
      const std::string& line = lines[i + 1].text;
      return line.substr(0, line.find(' '));
    }
  }
  throw std::runtime_error("no NAME section");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 8) {
    std::cerr << "usage: make_manual TEXT PAGE.1 HELP.inc SYNOPSIS.inc SECTION DATE SOURCE\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  if (!in) {
    std::cerr << "make_manual: cannot read " << argv[1] << '\n';
    return 1;
  }
  std::string text = whole.str();
  while (text.starts_with('#')) {
    std::size_t end = text.find('\n');
    text.erase(0, end == std::string::npos ? text.size() : end + 1);
  }
  try {
    std::istringstream lines(text);
    std::vector<Line> parsed = ReadLines(lines);
    std::ofstream page(argv[2], std::ios::binary);
    PageWriter(parsed, page).Write(ProgramName(parsed), argv[5], argv[6], argv[7]);
    std::ofstream help(argv[3], std::ios::binary);
    WriteHelpLiteral(text, help);
    std::ofstream synopsis(argv[4], std::ios::binary);
    WriteHelpLiteral(SynopsisForms(parsed), synopsis);
    if (!page || !help || !synopsis) throw std::runtime_error("cannot write the outputs");
  } catch (const std::exception& error) {
    std::cerr << "make_manual: " << argv[1] << ": " << error.what() << '\n';
    return 1;
  }
  return 0;
}
