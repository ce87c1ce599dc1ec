// The source checks' reader: splits C++ and CMake files the way their compilers do and prints the
// pieces that match the rules it is given, so a check never mistakes a comment for code, a string
// for a comment, or misses code spelt in another case or over several lines.
//
//   sourcescan [--cmake] [--icase] [--root DIR] RULE... -- FILE...
//
// C++ files (the default) are read after line splicing, with comments removed, as
//   code:      one statement (up to ; { or }) with every string literal written "" and every
//              character literal '', and a space only between two words: "QDateTime :: current"
//              reads "QDateTime::current", "return  time (0)" reads "return time(0)";
//   text:      the contents of one string literal, adjacent literals joined as the compiler joins
//              them (raw ones too), escapes decoded and every run of white space one space;
//   directive: one preprocessor line, its literals kept as written ("#include"app/x.h"").
// CMake files (--cmake) are read as
//   call:      one command, its name in lower case and each argument unquoted, split at ';'
//              and followed by one space: "target_link_libraries(app PUBLIC core )".
//
// Rules, ECMAScript regular expressions searched in a piece (--icase: in either case):
//   --code RE, --text RE, --directive RE, --call RE
//   --text-where FILE_RE RE: a text piece matching RE, in a file with a text piece matching FILE_RE
//   --code-where FILE_RE RE: a code piece matching RE, in a file with a code piece matching FILE_RE
//   --label TEXT: what the rules after it find
// Each match is printed as "FILE:LINE: LABEL (PIECE)", once per piece (the first rule it matches). Exit status 0 after reading every file, 2 when a
// file or an argument cannot be used.

#include <cctype>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum Kind { Code, Text, Directive, Call };

struct Piece
{
    Kind kind;
    int line;
    std::string text;
};

bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
        || static_cast<unsigned char>(c) >= 0x80;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// ---- C++ ----------------------------------------------------------------------------------------

class CppReader
{
public:
    explicit CppReader(const std::string& raw)
    {
        // Line splicing first, as the compiler does: a backslash at the end of a line joins the next.
        int line = 1;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\') {
                size_t j = i + 1;
                if (j < raw.size() && raw[j] == '\r')
                    ++j;
                if (j < raw.size() && raw[j] == '\n') {
                    ++line;
                    i = j;
                    continue;
                }
            }
            m_text.push_back(raw[i]);
            m_lines.push_back(line);
            if (raw[i] == '\n')
                ++line;
        }
    }

    std::vector<Piece> read()
    {
        while (m_pos < m_text.size())
            step();
        endText();
        endDirective();
        endStatement();
        return m_pieces;
    }

private:
    char at(size_t i) const { return i < m_text.size() ? m_text[i] : '\0'; }
    int lineAt(size_t i) const { return i < m_lines.size() ? m_lines[i] : (m_lines.empty() ? 1 : m_lines.back()); }

    void step()
    {
        const char c = at(m_pos);
        if (c == '\n') {
            endDirective();
            m_lineStart = true;
            ++m_pos;
            return;
        }
        if (isSpace(c)) {
            ++m_pos;
            return;
        }
        if (c == '/' && at(m_pos + 1) == '/') {
            while (m_pos < m_text.size() && at(m_pos) != '\n')
                ++m_pos;
            return;
        }
        if (c == '/' && at(m_pos + 1) == '*') {
            const size_t end = m_text.find("*/", m_pos + 2);
            m_pos = end == std::string::npos ? m_text.size() : end + 2;
            return;
        }
        if (c == '#' && m_lineStart && !m_inDirective) {
            endText();
            m_inDirective = true;
            m_directiveLine = lineAt(m_pos);
            m_directive = "#";
            m_lineStart = false;
            ++m_pos;
            return;
        }
        m_lineStart = false;
        if (c == '"') {
            stringLiteral(m_pos, false);
            return;
        }
        if (c == '\'') {
            charLiteral();
            return;
        }
        if ((c >= '0' && c <= '9') || (c == '.' && at(m_pos + 1) >= '0' && at(m_pos + 1) <= '9')) {
            number();
            return;
        }
        if (isWordChar(c)) {
            word();
            return;
        }
        punctuator(c);
    }

    void word()
    {
        const size_t start = m_pos;
        while (m_pos < m_text.size() && isWordChar(at(m_pos)))
            ++m_pos;
        const std::string name = m_text.substr(start, m_pos - start);
        const char next = at(m_pos);
        const bool encoding = name == "L" || name == "u" || name == "U" || name == "u8";
        const bool raw = name == "R" || name == "LR" || name == "uR" || name == "UR" || name == "u8R";
        if (next == '"' && (encoding || raw)) {
            stringLiteral(m_pos, raw);
            return;
        }
        if (next == '\'' && encoding) {
            charLiteral();
            return;
        }
        token(name, true, lineAt(start));
    }

    // A pp-number: digits, letters, '.', digit separators and signed exponents.
    void number()
    {
        const size_t start = m_pos;
        while (m_pos < m_text.size()) {
            const char c = at(m_pos);
            if ((c == '+' || c == '-') && m_pos > start) {
                const char e = at(m_pos - 1);
                if (e == 'e' || e == 'E' || e == 'p' || e == 'P') {
                    ++m_pos;
                    continue;
                }
                break;
            }
            if (c == '\'' && isWordChar(at(m_pos + 1))) {
                m_pos += 2;
                continue;
            }
            if (!isWordChar(c) && c != '.')
                break;
            ++m_pos;
        }
        token(m_text.substr(start, m_pos - start), true, lineAt(start));
    }

    void punctuator(char c)
    {
        const int line = lineAt(m_pos);
        ++m_pos;
        if (m_inDirective) {
            token(std::string(1, c), false, line);
            return;
        }
        if (c == ';' || c == '{' || c == '}') {
            endText();
            endStatement();
            return;
        }
        token(std::string(1, c), false, line);
    }

    void charLiteral()
    {
        const int line = lineAt(m_pos);
        const size_t start = m_pos;
        ++m_pos; // the opening quote
        while (m_pos < m_text.size() && at(m_pos) != '\'' && at(m_pos) != '\n')
            m_pos += at(m_pos) == '\\' ? 2 : 1;
        if (at(m_pos) == '\'')
            ++m_pos;
        token(m_inDirective ? m_text.substr(start, m_pos - start) : std::string("''"), true, line);
    }

    // `quote` is the position of the opening '"'.
    void stringLiteral(size_t quote, bool raw)
    {
        const int line = lineAt(quote);
        const size_t start = m_pos;
        std::string contents;
        m_pos = quote + 1;
        if (raw) {
            const size_t open = m_text.find('(', m_pos);
            const std::string delimiter = open == std::string::npos ? std::string() : m_text.substr(m_pos, open - m_pos);
            const std::string close = ")" + delimiter + "\"";
            const size_t end = open == std::string::npos ? std::string::npos : m_text.find(close, open + 1);
            if (end == std::string::npos) {
                contents = m_text.substr(m_pos);
                m_pos = m_text.size();
            } else {
                contents = m_text.substr(open + 1, end - open - 1);
                m_pos = end + close.size();
            }
        } else {
            while (m_pos < m_text.size() && at(m_pos) != '"' && at(m_pos) != '\n') {
                if (at(m_pos) == '\\') {
                    contents += escape();
                    continue;
                }
                contents += at(m_pos++);
            }
            if (at(m_pos) == '"')
                ++m_pos;
        }
        // A user-defined literal's suffix ("..."_s) belongs to the literal.
        while (m_pos < m_text.size() && isWordChar(at(m_pos)))
            ++m_pos;

        // Adjacent literals are one: only the first of them stands in the code.
        if (m_inDirective)
            token(m_text.substr(start, m_pos - start), false, line, false);
        else if (!m_textPending)
            token("\"\"", true, line);
        if (!m_textPending) {
            m_textPending = true;
            m_textLine = line;
            m_textContents.clear();
        }
        m_textContents += contents;
    }

    // After a backslash in a string: the character it stands for (white space for \n, \t ...).
    std::string escape()
    {
        const char c = at(m_pos + 1);
        m_pos += 2;
        switch (c) {
        case 'n':
        case 't':
        case 'r':
        case 'v':
        case 'f':
            return " ";
        case 'x':
            while (std::isxdigit(static_cast<unsigned char>(at(m_pos))))
                ++m_pos;
            return "?";
        case 'u':
        case 'U':
            for (int i = 0; i < (c == 'u' ? 4 : 8) && std::isxdigit(static_cast<unsigned char>(at(m_pos))); ++i)
                ++m_pos;
            return "?";
        default:
            if (c >= '0' && c <= '7') {
                for (int i = 0; i < 2 && at(m_pos) >= '0' && at(m_pos) <= '7'; ++i)
                    ++m_pos;
                return "?";
            }
            return std::string(1, c);
        }
    }

    // Any token but a string literal ends a run of adjacent literals.
    void token(const std::string& text, bool wordLike, int line, bool endsText = true)
    {
        if (endsText)
            endText();
        std::string& target = m_inDirective ? m_directive : m_statement;
        bool& lastWord = m_inDirective ? m_directiveLastWord : m_statementLastWord;
        if (!m_inDirective && m_statement.empty())
            m_statementLine = line;
        if (lastWord && wordLike)
            target += ' ';
        target += text;
        lastWord = wordLike;
    }

    void endText()
    {
        if (!m_textPending)
            return;
        m_textPending = false;
        std::string collapsed;
        for (char c : m_textContents) {
            if (isSpace(c)) {
                if (collapsed.empty() || collapsed.back() != ' ')
                    collapsed += ' ';
            } else {
                collapsed += c;
            }
        }
        m_pieces.push_back({Text, m_textLine, collapsed});
    }

    void endDirective()
    {
        if (!m_inDirective)
            return;
        endText();
        m_inDirective = false;
        m_directiveLastWord = false;
        m_pieces.push_back({Directive, m_directiveLine, m_directive});
        m_directive.clear();
    }

    void endStatement()
    {
        if (!m_statement.empty())
            m_pieces.push_back({Code, m_statementLine, m_statement});
        m_statement.clear();
        m_statementLastWord = false;
    }

    std::string m_text;
    std::vector<int> m_lines;
    size_t m_pos = 0;
    bool m_lineStart = true;
    std::vector<Piece> m_pieces;

    std::string m_statement;
    int m_statementLine = 1;
    bool m_statementLastWord = false;

    bool m_inDirective = false;
    std::string m_directive;
    int m_directiveLine = 1;
    bool m_directiveLastWord = false;

    bool m_textPending = false;
    std::string m_textContents;
    int m_textLine = 1;
};

// ---- CMake --------------------------------------------------------------------------------------

class CMakeReader
{
public:
    explicit CMakeReader(const std::string& text)
        : m_text(text)
    {
    }

    std::vector<Piece> read()
    {
        while (m_pos < m_text.size()) {
            const char c = at(m_pos);
            if (c == '#') {
                comment();
            } else if (isWordChar(c)) {
                command();
            } else {
                advance();
            }
        }
        return m_pieces;
    }

private:
    char at(size_t i) const { return i < m_text.size() ? m_text[i] : '\0'; }

    void advance(size_t count = 1)
    {
        for (size_t i = 0; i < count && m_pos < m_text.size(); ++i) {
            if (m_text[m_pos] == '\n')
                ++m_line;
            ++m_pos;
        }
    }

    // "[[", "[=[", ... at m_pos: the number of '=', or -1.
    int bracketOpen() const
    {
        if (at(m_pos) != '[')
            return -1;
        size_t i = m_pos + 1;
        while (at(i) == '=')
            ++i;
        return at(i) == '[' ? int(i - m_pos - 1) : -1;
    }

    // Reads a bracket argument or comment at m_pos and returns its contents.
    std::string bracket(int level)
    {
        const std::string close = "]" + std::string(size_t(level), '=') + "]";
        advance(size_t(level) + 2);
        const size_t end = m_text.find(close, m_pos);
        const size_t stop = end == std::string::npos ? m_text.size() : end;
        std::string contents = m_text.substr(m_pos, stop - m_pos);
        advance(stop - m_pos + (end == std::string::npos ? 0 : close.size()));
        return contents;
    }

    void comment()
    {
        advance(); // '#'
        const int level = bracketOpen();
        if (level >= 0) {
            bracket(level);
            return;
        }
        while (m_pos < m_text.size() && at(m_pos) != '\n')
            advance();
    }

    void command()
    {
        const int line = m_line;
        std::string name;
        while (m_pos < m_text.size() && isWordChar(at(m_pos))) {
            name += char(std::tolower(static_cast<unsigned char>(at(m_pos))));
            advance();
        }
        while (at(m_pos) == ' ' || at(m_pos) == '\t')
            advance();
        if (at(m_pos) != '(')
            return;
        advance();
        std::vector<std::string> arguments;
        int depth = 0;
        while (m_pos < m_text.size()) {
            const char c = at(m_pos);
            if (isSpace(c)) {
                advance();
            } else if (c == '#') {
                comment();
            } else if (c == '(') {
                ++depth;
                advance();
            } else if (c == ')') {
                advance();
                if (depth-- == 0)
                    break;
            } else if (c == '"') {
                split(quoted(), arguments);
            } else if (bracketOpen() >= 0) {
                arguments.push_back(bracket(bracketOpen()));
            } else {
                split(unquoted(), arguments);
            }
        }
        std::string text = name + "(";
        for (const std::string& argument : arguments) {
            if (!argument.empty())
                text += argument + " ";
        }
        text += ")";
        m_pieces.push_back({Call, line, text});
    }

    std::string quoted()
    {
        std::string value;
        advance(); // the opening quote
        while (m_pos < m_text.size() && at(m_pos) != '"') {
            if (at(m_pos) == '\\') {
                const char next = at(m_pos + 1);
                if (next == '\n') {
                    advance(2);
                    continue;
                }
                value += next == 'n' || next == 't' || next == 'r' ? ' ' : next;
                if (next == ';')
                    value.back() = ' ';
                advance(2);
                continue;
            }
            value += at(m_pos);
            advance();
        }
        advance(); // the closing quote
        return value;
    }

    std::string unquoted()
    {
        std::string value;
        while (m_pos < m_text.size()) {
            const char c = at(m_pos);
            if (isSpace(c) || c == '(' || c == ')' || c == '#' || c == '"')
                break;
            if (c == '\\') {
                value += at(m_pos + 1) == ';' ? ' ' : at(m_pos + 1);
                advance(2);
                continue;
            }
            value += c;
            advance();
        }
        if (value.empty())
            advance();
        return value;
    }

    // An argument stands for a list: each element is one library to target_link_libraries.
    static void split(const std::string& value, std::vector<std::string>& out)
    {
        std::string element;
        for (char c : value) {
            if (c == ';' || isSpace(c)) {
                out.push_back(element);
                element.clear();
            } else {
                element += c;
            }
        }
        out.push_back(element);
    }

    const std::string& m_text;
    size_t m_pos = 0;
    int m_line = 1;
    std::vector<Piece> m_pieces;
};

// ---- Rules --------------------------------------------------------------------------------------

struct Rule
{
    Kind kind = Code;
    std::regex pattern;
    bool conditional = false;
    std::regex fileCondition;
    std::string label;
};

bool readFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool cmake = false;
    auto flags = std::regex::ECMAScript | std::regex::optimize;
    std::string root;
    struct RuleArgs
    {
        std::string option;
        std::vector<std::string> patterns;
        std::string label;
    };
    std::vector<RuleArgs> ruleArgs;
    std::string label;
    std::vector<std::string> files;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--cmake") {
            cmake = true;
        } else if (arg == "--icase") {
            flags |= std::regex::icase;
        } else if (arg == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (arg == "--label" && i + 1 < argc) {
            label = argv[++i];
        } else if ((arg == "--code" || arg == "--text" || arg == "--directive" || arg == "--call") && i + 1 < argc) {
            ruleArgs.push_back({arg, {argv[i + 1]}, label});
            ++i;
        } else if ((arg == "--text-where" || arg == "--code-where") && i + 2 < argc) {
            ruleArgs.push_back({arg, {argv[i + 1], argv[i + 2]}, label});
            i += 2;
        } else {
            std::cerr << "sourcescan: unknown argument " << arg << "\n";
            return 2;
        }
    }
    for (; i < argc; ++i)
        files.push_back(argv[i]);

    std::vector<Rule> rules;
    try {
        for (const auto& [option, patterns, ruleLabel] : ruleArgs) {
            Rule rule;
            rule.label = ruleLabel;
            rule.kind = Code;
            rule.pattern = std::regex(patterns.back(), flags);
            if (option == "--text" || option == "--text-where")
                rule.kind = Text;
            else if (option == "--directive")
                rule.kind = Directive;
            else if (option == "--call")
                rule.kind = Call;
            if (option == "--text-where" || option == "--code-where") {
                rule.conditional = true;
                rule.fileCondition = std::regex(patterns.front(), flags);
            }
            rules.push_back(std::move(rule));
        }
    } catch (const std::regex_error& e) {
        std::cerr << "sourcescan: bad pattern: " << e.what() << "\n";
        return 2;
    }

    for (const std::string& file : files) {
        std::string contents;
        if (!readFile(root.empty() ? file : root + "/" + file, contents)) {
            std::cerr << "sourcescan: cannot read " << file << "\n";
            return 2;
        }
        const std::vector<Piece> pieces = cmake ? CMakeReader(contents).read() : CppReader(contents).read();
        std::vector<bool> conditionHolds;
        for (const Rule& rule : rules) {
            bool holds = false;
            if (rule.conditional) {
                for (const Piece& piece : pieces) {
                    if (piece.kind == rule.kind && std::regex_search(piece.text, rule.fileCondition)) {
                        holds = true;
                        break;
                    }
                }
            }
            conditionHolds.push_back(holds);
        }
        for (const Piece& piece : pieces) {
            for (size_t r = 0; r < rules.size(); ++r) {
                const Rule& rule = rules[r];
                if (rule.kind != piece.kind || (rule.conditional && !conditionHolds[r]))
                    continue;
                if (std::regex_search(piece.text, rule.pattern)) {
                    std::cout << file << ":" << piece.line << ": ";
                    if (rule.label.empty())
                        std::cout << piece.text << "\n";
                    else
                        std::cout << rule.label << " (" << piece.text << ")\n";
                    break;
                }
            }
        }
    }
    return 0;
}
