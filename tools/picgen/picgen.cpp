/*
 * Turns recipe text into encoded picture files, or into a list of what would be drawn. RunRecipes
 * reads the palette first, then the .pic files in sorted order, and hands each picture block to
 * DrawBlock, which makes a fresh Canvas and Painter for each value of the block's loop variable.
 * The Painter substitutes the {expressions} of a body line, splits it into words and makes the
 * matching Canvas call, with Expression doing the arithmetic. A Run carries the palette, the names
 * used so far and the output list through all of this. The first failure stops the whole run.
 */
#include "picgen/picgen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "picgen/canvas.h"
#include "picgen/encode.h"
#include "picgen/japanese_text.h"

namespace picgen {

namespace {

namespace fs = std::filesystem;

// Checked before the Canvas is made, so a mistyped size gives a message and not a huge allocation.
constexpr int kMaxSide = 8192;

// A line that still has text after trimming. The number counts from 1 and includes the dropped
// lines, so messages point at the right place in the file.
struct Line {
  std::string file;
  int number = 0;
  std::string text;
};

// DrawBlock cuts the two closing characters off again when it stores a place.
std::string Where(const Line& line) { return line.file + ":" + std::to_string(line.number) + ": "; }

// The comment is cut first, so the blanks before it go too. A // inside a label also counts as a
// comment, so drawn text cannot contain one.
std::string Trim(std::string s) {
  const size_t comment = s.find("//");
  if (comment != std::string::npos) s.erase(comment);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t start = 0;
  while (start < s.size() && std::isspace(static_cast<unsigned char>(s[start]))) ++start;
  return s.substr(start);
}

// Runs of blanks vanish here; where the spacing of a label matters, Rest takes it from the line
// itself.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> words;
  std::istringstream in(s);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Lines left empty by Trim are dropped, so each Line has at least one word. Callers rely on this
// when they take Split(text)[0] without a check.
bool ReadLines(const fs::path& path, std::vector<Line>* lines, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path.string();
    return false;
  }
  int number = 0;
  for (std::string text; std::getline(in, text);) {
    ++number;
    text = Trim(text);
    if (!text.empty()) lines->push_back({path.filename().string(), number, text});
  }
  return true;
}

// ---- expressions: numbers, variables, + - * / % and parentheses ---------------------------------------

class Expression {
 public:
  // Recursive descent: Sum calls Product, Product calls Unary, Unary calls Atom, and Atom returns
  // to Sum for parentheses. That order gives the precedence, so 2+3*4 adds 2 to 12. Blanks are not
  // skipped, so an expression containing one fails. Text and variables are only referred to and
  // must outlive the object.
  Expression(std::string_view text, const std::map<std::string, double>& vars) : text_(text), vars_(vars) {}

  // The whole text must be used up: 3x reads 3, stops at x and fails. The position is never reset,
  // so an object serves for one evaluation. After a failure the value may hold a partial result.
  bool Evaluate(double* value) {
    if (!Sum(value)) return false;
    return pos_ == text_.size();
  }

 private:
  bool Sum(double* v) {
    if (!Product(v)) return false;
    // Folding from the left makes 7-2-1 come out as 4 and not 6.
    while (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
      const char op = text_[pos_++];
      double r;
      if (!Product(&r)) return false;
      *v = op == '+' ? *v + r : *v - r;
    }
    return true;
  }
  // The % is fmod, which accepts fractions and takes the sign of the left side: -7%4 is -3.
  bool Product(double* v) {
    if (!Unary(v)) return false;
    while (pos_ < text_.size() && (text_[pos_] == '*' || text_[pos_] == '/' || text_[pos_] == '%')) {
      const char op = text_[pos_++];
      double r;
      if (!Unary(&r)) return false;
      if (op == '*') {
        *v *= r;
      } else if (r == 0) {
        // A zero divisor fails for % as well as for /, so it cannot send an infinity or NaN on to
        // the rounding of the callers.
        return false;
      } else if (op == '/') {
        *v /= r;
      } else {
        *v = std::fmod(*v, r);
      }
    }
    return true;
  }
  // The sign binds tighter than the operators of Product and may be repeated: --3 is 3.
  bool Unary(double* v) {
    if (pos_ < text_.size() && text_[pos_] == '-') {
      ++pos_;
      if (!Unary(v)) return false;
      *v = -*v;
      return true;
    }
    return Atom(v);
  }
  bool Atom(double* v) {
    if (pos_ >= text_.size()) return false;
    if (text_[pos_] == '(') {
      ++pos_;
      if (!Sum(v) || pos_ >= text_.size() || text_[pos_] != ')') return false;
      ++pos_;
      return true;
    }
    const size_t start = pos_;
    if (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.') {
      while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.'))
        ++pos_;
      // A lone dot holds no number and makes stod throw; that becomes an ordinary failure.
      try {
        *v = std::stod(std::string(text_.substr(start, pos_ - start)));
      } catch (...) {
        return false;
      }
      return true;
    }
    while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) ++pos_;
    // A character that cannot be part of a name leaves the name empty, and the lookup below fails.
    const std::string name(text_.substr(start, pos_ - start));
    if (pos_ < text_.size() && text_[pos_] == '(') return Function(name, v);
    auto it = vars_.find(name);
    if (it == vars_.end()) return false;
    *v = it->second;
    return true;
  }

  // floor(x), sin(x), cos(x) (radians), abs(x).
  bool Function(const std::string& name, double* v) {
    // The casts choose the double versions of overloaded functions.
    double (*fn)(double) = name == "floor" ? static_cast<double (*)(double)>(std::floor)
                           : name == "sin" ? static_cast<double (*)(double)>(std::sin)
                           : name == "cos" ? static_cast<double (*)(double)>(std::cos)
                           : name == "abs" ? static_cast<double (*)(double)>(std::fabs)
                                           : nullptr;
    // The position is still on the opening parenthesis, so Atom reads the argument together with
    // its closing one.
    if (fn == nullptr || !Atom(v)) return false;
    *v = fn(*v);
    return true;
  }

  std::string_view text_;
  const std::map<std::string, double>& vars_;
  size_t pos_ = 0;
};

// ---- one picture being drawn --------------------------------------------------------------------------

class Painter {
 public:
  // W and H let a recipe place shapes relative to the picture's size. The palette and the canvas
  // are not copied and must outlive the Painter.
  Painter(const std::map<std::string, Colour>& palette, Canvas* canvas) : palette_(palette), canvas_(canvas) {
    vars_["W"] = canvas->Width();
    vars_["H"] = canvas->Height();
    vars_["PI"] = 3.14159265358979;
  }

  // Through this DrawBlock sets the block's loop variable, before the picture's name or body is
  // read.
  std::map<std::string, double>& Vars() { return vars_; }

  // Replaces every {expression} or {expression:0N} by its integer value.
  bool Substitute(const std::string& in, std::string* out, std::string* error) {
    // Because of this, out must not be the same string as in.
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
      if (in[i] != '{') {
        *out += in[i];
        continue;
      }
      // The first closing brace ends the expression; braces do not nest.
      const size_t close = in.find('}', i);
      if (close == std::string::npos) {
        *error = "unclosed {";
        return false;
      }
      std::string inner = in.substr(i + 1, close - i - 1);
      std::string form;
      // For example, {i:02} with i = 7 splits into the expression i and the form 02, and gives 07.
      if (const size_t colon = inner.find(':'); colon != std::string::npos) {
        form = inner.substr(colon + 1);
        inner.erase(colon);
      }
      double v;
      if (!Expression(inner, vars_).Evaluate(&v)) {
        *error = "bad expression {" + inner + "}";
        return false;
      }
      // Halves round away from zero, so {5/2} gives 3. An argument written without braces is
      // evaluated later by Args and stays 2.5 where the command takes fractions.
      const long long value = std::llround(v);
      if (form == "a") {  // 0 -> "a", 1 -> "b", ...
        if (value < 0 || value > 25) {
          *error = "{" + inner + ":a} is not a letter";
          return false;
        }
        *out += static_cast<char>('a' + value);
      } else {
        // An empty form counts as width 0 and adds no zeros; a number longer than the width is not
        // cut.
        std::string digits = std::to_string(value);
        while (static_cast<int>(digits.size()) < std::atoi(form.c_str())) digits.insert(digits.begin(), '0');
        *out += digits;
      }
      // The loop's own step then moves past the closing brace.
      i = close;
    }
    return true;
  }

  // Runs the body lines [begin, end) (loops included).
  bool Run(const std::vector<Line>& lines, size_t begin, size_t end, std::string* error) {
    for (size_t k = begin; k < end; ++k) {
      std::vector<std::string> words = Split(lines[k].text);
      if (words[0] == "for") {
        // The lines between for and its next are run by a recursive call, which is how nested
        // loops work.
        const size_t close = MatchingNext(lines, k, end);
        if (close == end) return Fail(lines[k], "for without next", error);
        double from, to;
        // A for line is not substituted. Its bounds are bare expressions, so an inner loop can use
        // an outer variable, as in "for j 0 i".
        if (words.size() != 4 || !Number(words[2], &from) || !Number(words[3], &to)) {
          return Fail(lines[k], "for VAR FROM TO", error);
        }
        // Both ends are included: 0 3 runs four times, and a FROM above TO runs not at all. The
        // variable keeps its last value after the loop.
        for (long long v = std::llround(from); v <= std::llround(to); ++v) {
          vars_[words[1]] = static_cast<double>(v);
          if (!Run(lines, k + 1, close, error)) return false;
        }
        // Continues after the next line. A next without a for is not skipped this way and ends up
        // in Command as an unknown command.
        k = close;
        continue;
      }
      // Fresh for each line, because the button command takes an empty reason to mean that none
      // was given yet.
      std::string text, why;
      // Substituting before splitting lets a value form part of a word or of a label.
      if (!Substitute(lines[k].text, &text, &why)) return Fail(lines[k], why, error);
      if (!Command(Split(text), text, &why)) return Fail(lines[k], why, error);
    }
    return true;
  }

 private:
  // Starts at the for itself, which raises depth to 1; inner pairs cancel out, and the next that
  // brings it back to 0 is the match. Returns end when there is none.
  static size_t MatchingNext(const std::vector<Line>& lines, size_t k, size_t end) {
    int depth = 0;
    for (size_t j = k; j < end; ++j) {
      const std::string first = Split(lines[j].text)[0];
      if (first == "for") ++depth;
      if (first == "next" && --depth == 0) return j;
    }
    return end;
  }

  static bool Fail(const Line& line, const std::string& why, std::string* error) {
    *error = Where(line) + why;
    return false;
  }

  bool Number(const std::string& word, double* v) { return Expression(word, vars_).Evaluate(v); }

  // Reads a palette name or #RRGGBB, either followed by @ALPHA on a scale of 0 to 255. So
  // #ff8000@128 gives red 1, green about 0.5, blue 0 and alpha about 0.5.
  bool ColourOf(const std::string& word, Colour* c) {
    std::string name = word;
    float alpha = 1;
    if (const size_t at = word.find('@'); at != std::string::npos) {
      double a;
      if (!Number(word.substr(at + 1), &a)) return false;
      alpha = static_cast<float>(std::clamp(a, 0.0, 255.0) / 255);
      name = word.substr(0, at);
    }
    if (name.size() == 7 && name[0] == '#') {
      char* end = nullptr;
      const unsigned long v = std::strtoul(name.c_str() + 1, &end, 16);
      // The parse stops at the first character that is not a hexadecimal digit, so all six must
      // have been read.
      if (*end != '\0') return false;
      *c = {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, alpha};
      return true;
    }
    auto it = palette_.find(name);
    if (it == palette_.end()) return false;
    *c = it->second;
    c->a *= alpha;
    return true;
  }

  // The text after the first `skip` words of the line.
  static std::string Rest(const std::string& text, size_t skip) {
    // Walks the line itself because joining the split words would lose repeated blanks inside a
    // label. The result is empty when the line has no further words.
    size_t pos = 0;
    for (size_t k = 0; k < skip; ++k) {
      while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
      while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    }
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    return text.substr(pos);
  }

  // Parses the words as numbers (N) and colours (C) by the pattern; trailing optional numbers keep their
  // defaults when absent.
  bool Args(const std::vector<std::string>& w, std::string_view pattern, size_t required, std::vector<double>* n,
            std::vector<Colour>* c, std::string* error) {
    // The command is word 0, so word k belongs to pattern[k - 1]. With "NNNNNCN" and 6 required,
    // six or seven arguments pass; only those at the end can be left out.
    if (w.size() - 1 < required || w.size() - 1 > pattern.size()) {
      *error = w[0] + ": wrong number of arguments";
      return false;
    }
    for (size_t k = 1; k < w.size(); ++k) {
      if (pattern[k - 1] == 'N') {
        double v;
        if (!Number(w[k], &v)) {
          *error = w[0] + ": not a number: " + w[k];
          return false;
        }
        n->push_back(v);
      } else {
        Colour col;
        if (!ColourOf(w[k], &col)) {
          *error = w[0] + ": not a colour: " + w[k];
          return false;
        }
        c->push_back(col);
      }
    }
    return true;
  }

  // Numbers and colours are collected apart, each in order of appearance. In "round X Y W H RADIUS
  // COLOUR SOFT" the softness is the seventh argument but n[5].
  bool Command(const std::vector<std::string>& w, const std::string& text, std::string* error) {
    const std::string& op = w[0];
    std::vector<double> n;
    std::vector<Colour> c;
    // The fallback makes f fit for optional numbers. The lambda i below has no bounds check, so it
    // may be used only for numbers the pattern requires.
    auto f = [&](size_t i, double fallback = 0) { return static_cast<float>(i < n.size() ? n[i] : fallback); };
    auto i = [&](size_t k) { return static_cast<int>(std::lround(n[k])); };
    Canvas& cv = *canvas_;
    if (op == "fill") {
      if (!Args(w, "C", 1, &n, &c, error)) return false;
      cv.Fill(c[0]);
    } else if (op == "gradient") {
      // A closing h makes the gradient run left to right. It is neither number nor colour, so it
      // is removed before Args sees the words.
      if (w.size() == 8 && w[7] == "h") {
        std::vector<std::string> v(w.begin(), w.end() - 1);
        if (!Args(v, "NNNNCC", 6, &n, &c, error)) return false;
        cv.Gradient(i(0), i(1), i(2), i(3), c[0], c[1], false);
      } else {
        if (!Args(w, "NNNNCC", 6, &n, &c, error)) return false;
        cv.Gradient(i(0), i(1), i(2), i(3), c[0], c[1], true);
      }
    } else if (op == "glow") {
      if (!Args(w, "NNNC", 4, &n, &c, error)) return false;
      cv.Glow(f(0), f(1), f(2), c[0]);
    } else if (op == "rect") {
      if (!Args(w, "NNNNC", 5, &n, &c, error)) return false;
      cv.Rect(i(0), i(1), i(2), i(3), c[0]);
    } else if (op == "round") {
      if (!Args(w, "NNNNNCN", 6, &n, &c, error)) return false;
      cv.RoundRect(f(0), f(1), f(2), f(3), f(4), c[0], f(5, 1));
    } else if (op == "frame") {
      if (!Args(w, "NNNNNNCN", 7, &n, &c, error)) return false;
      cv.Frame(f(0), f(1), f(2), f(3), f(4), f(5), c[0], f(6, 1));
    } else if (op == "ellipse") {
      if (!Args(w, "NNNNCN", 5, &n, &c, error)) return false;
      cv.Ellipse(f(0), f(1), f(2), f(3), c[0], f(4, 1));
    } else if (op == "line") {
      if (!Args(w, "NNNNNCN", 6, &n, &c, error)) return false;
      cv.Line({f(0), f(1)}, {f(2), f(3)}, f(4), c[0], f(5, 1));
    } else if (op == "poly") {
      // Three words are the command, colour and softness; the rest must be pairs, at least three
      // of them. A triangle therefore has 9 words.
      if (w.size() < 9 || (w.size() - 3) % 2 != 0) {
        *error = "poly COLOUR SOFT X1 Y1 X2 Y2 X3 Y3 ...";
        return false;
      }
      std::string pattern = "CN" + std::string(w.size() - 3, 'N');
      if (!Args(w, pattern, pattern.size(), &n, &c, error)) return false;
      std::vector<Point> points;
      // n[0] is the softness, so the corners start at index 1.
      for (size_t k = 1; k + 1 < n.size(); k += 2) points.push_back({f(k), f(k + 1)});
      cv.Polygon(points, c[0], f(0));
    } else if (op == "hills") {
      if (!Args(w, "NNNNC", 5, &n, &c, error)) return false;
      cv.Hills(f(0), f(1), f(2), f(3), c[0]);
    } else if (op == "skyline") {
      if (!Args(w, "NNNNNNCC", 7, &n, &c, error)) return false;
      cv.Skyline(f(0), f(1), f(2), f(3), f(4), static_cast<uint32_t>(i(5)), c[0],
                 c.size() > 1 ? c[1] : Colour{0, 0, 0, 0});
    } else if (op == "trees") {
      if (!Args(w, "NNNNNC", 6, &n, &c, error)) return false;
      cv.Trees(f(0), i(1), f(2), f(3), static_cast<uint32_t>(i(4)), c[0]);
    } else if (op == "stars") {
      if (!Args(w, "NNNNNNC", 7, &n, &c, error)) return false;
      cv.Stars(i(0), i(1), i(2), i(3), i(4), static_cast<uint32_t>(i(5)), c[0]);
    } else if (op == "text" || op == "ctext") {
      if (w.size() < 6) {
        *error = op + " X Y SCALE COLOUR TEXT";
        return false;
      }
      // Only the command and its four arguments are parsed here, as the label may have more words
      // than a pattern could allow for.
      if (!Args(std::vector<std::string>(w.begin(), w.begin() + 5), "NNNC", 4, &n, &c, error)) return false;
      cv.Text(f(0), f(1), f(2), c[0], Rest(text, 5), op == "ctext");
    } else if (op == "jtext" || op == "cjtext") {
      // jtext X Y SIZE COLOUR TEXT: UTF-8 text in the game's Gothic face, SIZE pixels to the em.
      if (w.size() < 6) {
        *error = op + " X Y SIZE COLOUR TEXT";
        return false;
      }
      if (!Args(std::vector<std::string>(w.begin(), w.begin() + 5), "NNNC", 4, &n, &c, error)) return false;
      if (!DrawJapaneseText(&cv, f(0), f(1), i(2), c[0], Rest(text, 5), op == "cjtext", error)) return false;
    } else if (op == "figure") {
      if (!Args(w, "NNNCCCCN", 7, &n, &c, error)) return false;
      cv.Figure(f(0), f(1), f(2), c[0], c[1], c[2], c[3], f(3, 2.5));
    } else if (op == "clear") {
      if (!Args(w, "NNNN", 4, &n, &c, error)) return false;
      cv.Clear(i(0), i(1), i(2), i(3));
    } else if (op == "button") {
      // button X Y W H LOOK FACE INK LABEL: look 0 normal, 1 lit, 2 pressed.
      if (w.size() < 8 || !Args(std::vector<std::string>(w.begin(), w.begin() + 8), "NNNNNCC", 7, &n, &c, error)) {
        // Args may already have set a more exact reason, which is kept; the usage text covers the
        // case of too few words.
        if (error->empty()) *error = "button X Y W H LOOK FACE INK [LABEL]";
        return false;
      }
      Button(f(0), f(1), f(2), f(3), i(4), c[0], c[1], Rest(text, 8));
    } else if (op == "digits") {
      // digits X Y CELL_W CELL_H ORDER INK: one digit of ORDER per cell, left to right.
      if (w.size() != 7) {
        *error = "digits X Y CELL_W CELL_H ORDER INK";
        return false;
      }
      // ORDER is left out of the checked words: it is a string of characters to draw, and as a
      // number it would lose leading zeros.
      std::vector<std::string> v = {w[0], w[1], w[2], w[3], w[4], w[6]};
      if (!Args(v, "NNNNC", 5, &n, &c, error)) return false;
      // The largest whole scale at which a 5x7 letter fits with a dot to spare each way, but at
      // least 1. A cell of 20 x 24 gives min(3.33, 3) = 3.
      const float scale = std::max(1.0f, std::floor(std::min(f(2) / 6, f(3) / 8)));
      for (size_t k = 0; k < w[5].size(); ++k) {
        cv.Text(f(0) + f(2) * k + f(2) / 2, f(1) + (f(3) - 7 * scale) / 2, scale, c[0], std::string(1, w[5][k]), true);
      }
    } else {
      *error = "unknown command " + op;
      return false;
    }
    return true;
  }

  // Painted from back to front: shadow, face, highlight on the upper half, outline, label. A
  // pressed button moves all but the shadow down by one pixel. Shadow and highlight are scaled by
  // the face's alpha, so a translucent face gets equally faint ones.
  void Button(float x, float y, float w, float h, int look, Colour face, const Colour& ink, const std::string& label) {
    Canvas& cv = *canvas_;
    const float lift = look == 1 ? 0.18f : look == 2 ? -0.18f : 0;
    // Positive t moves a colour towards white, negative t towards black: 0.5 becomes 0.59 at 0.18
    // and 0.41 at -0.18. Alpha is unchanged.
    auto shade = [&](Colour col, float t) {
      if (t > 0) return Colour{col.r + (1 - col.r) * t, col.g + (1 - col.g) * t, col.b + (1 - col.b) * t, col.a};
      return Colour{col.r * (1 + t), col.g * (1 + t), col.b * (1 + t), col.a};
    };
    const float r = std::min(h / 2, 10.0f);
    cv.RoundRect(x + 1, y + 2, w - 2, h - 2, r, Colour{0, 0, 0, 0.35f * face.a}, 2);
    cv.RoundRect(x + 1, y + (look == 2 ? 2 : 1), w - 2, h - 3, r, shade(face, lift), 1);
    cv.RoundRect(x + 3, y + (look == 2 ? 4 : 3), w - 6, (h - 6) / 2, r * 0.7f, Colour{1, 1, 1, 0.12f * face.a}, 1);
    cv.Frame(x + 1, y + (look == 2 ? 2 : 1), w - 2, h - 3, r, look == 1 ? 2.0f : 1.0f,
             look == 1 ? Colour{1, 0.93f, 0.75f, face.a} : shade(face, 0.35f), 1);
    if (!label.empty()) {
      // Whole scales keep the dots of the letters even. A height of 40 allows 32 / 9, so 3 if the
      // label's width permits; the scale never drops below 1.
      const float scale = std::max(1.0f, std::floor(std::min((h - 8) / 9, (w - 8) / (TextWidth(label, 1) + 1))));
      cv.Text(x + w / 2, y + (h - 7 * scale) / 2 + (look == 2 ? 1 : 0), scale, ink, label, true);
    }
  }

  const std::map<std::string, Colour>& palette_;
  Canvas* canvas_;
  std::map<std::string, double> vars_;
};

// A name given twice keeps its last colour.
bool LoadPalette(const fs::path& path, std::map<std::string, Colour>* palette, std::string* error) {
  std::vector<Line> lines;
  if (!ReadLines(path, &lines, error)) return false;
  for (const Line& line : lines) {
    std::vector<std::string> w = Split(line.text);
    unsigned long v = 0;
    char* end = nullptr;
    if (w.size() == 2 && w[1].size() == 7 && w[1][0] == '#') v = std::strtoul(w[1].c_str() + 1, &end, 16);
    // One test for two mistakes: end is still null when the line has the wrong shape, and points
    // at the offending character when a digit is not hexadecimal.
    if (end == nullptr || *end != '\0') {
      *error = Where(line) + "expected: NAME #RRGGBB";
      return false;
    }
    (*palette)[w[0]] = {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1};
  }
  return true;
}

// The state of one call, shared by all its recipes. Either pictures or listing is set, and a
// listing that is set switches DrawBlock to listing only.
struct Run {
  std::map<std::string, Colour> palette;
  std::map<std::string, std::string> names;  // lower-cased name -> where it was made, to refuse a name used twice
  std::function<bool(const std::string&)> want;
  std::vector<GeneratedPicture>* pictures = nullptr;  // drawn pictures, or
  std::vector<PictureInfo>* listing = nullptr;        // only what would be drawn
};

// One "picture NAME W H FORMAT [for VAR FROM TO]" block, lines [begin, end) its body.
bool DrawBlock(const std::vector<Line>& lines, size_t header, size_t end, Run* run, std::string* error) {
  const Line& head = lines[header];
  std::vector<std::string> w = Split(head.text);
  FileFormat format;
  // The word count is tested first because the later conditions read w[4] and w[5].
  if ((w.size() != 5 && w.size() != 9) || (w.size() == 9 && w[5] != "for") || !ParseFormat(w[4], &format)) {
    *error = Where(head) + "expected: picture NAME WIDTH HEIGHT bmp32|bmp24a|bmp24key|bmp24|png [for VAR FROM TO]";
    return false;
  }
  // Size and range are read before any Painter exists, so they may use numbers and functions but
  // no variables, not even PI.
  std::map<std::string, double> none;
  double width, height, from = 0, to = 0;
  if (!Expression(w[2], none).Evaluate(&width) || !Expression(w[3], none).Evaluate(&height) || width < 1 ||
      height < 1 || width > kMaxSide || height > kMaxSide) {
    *error = Where(head) + "bad picture size";
    return false;
  }
  const bool loop = w.size() == 9;
  if (loop && (!Expression(w[7], none).Evaluate(&from) || !Expression(w[8], none).Evaluate(&to))) {
    *error = Where(head) + "bad range";
    return false;
  }
  // Without a loop both bounds are still 0, which gives exactly one pass.
  for (long long v = std::llround(from); v <= std::llround(to); ++v) {
    // A listing draws nothing, so one pixel is enough.
    Canvas canvas(run->listing != nullptr ? 1 : static_cast<int>(width),
                  run->listing != nullptr ? 1 : static_cast<int>(height));
    // A new Painter for each picture, so no variable set by the body of one carries over to the
    // next.
    Painter painter(run->palette, &canvas);
    if (loop) painter.Vars()[w[6]] = static_cast<double>(v);
    GeneratedPicture picture;
    std::string why;
    if (!painter.Substitute(w[1], &picture.name, &why)) {
      *error = Where(head) + why;
      return false;
    }
    std::string lowered = picture.name;
    // Names that differ only in case count as the same. The lambda takes unsigned char because
    // tolower is undefined for negative values other than EOF.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char ch) { return std::tolower(ch); });
    const std::string here = Where(head);
    // An existing entry is left alone by emplace, so it still tells where the first picture was
    // made. This comes before want is asked, so a repeated name is refused even when the picture
    // would be skipped.
    if (auto [first, fresh] = run->names.emplace(lowered, here.substr(0, here.size() - 2)); !fresh) {
      *error = here + "a second picture named " + picture.name + " (the first is made at " + first->second + ")";
      return false;
    }
    if (run->listing != nullptr) {
      run->listing->push_back({picture.name, static_cast<int>(width), static_cast<int>(height), w[4]});
      continue;
    }
    if (run->want && !run->want(picture.name)) continue;
    if (!painter.Run(lines, header + 1, end, error)) return false;
    picture.width = canvas.Width();
    picture.height = canvas.Height();
    picture.rgba = canvas.ToRgba();
    // Has to come before Encode, which expects its result. The rgba handed out therefore matches
    // what the format stores, not the raw drawing.
    ApplyTransparency(format, &picture.rgba);
    if (!Encode(format, picture.width, picture.height, picture.rgba, &picture.file, &why)) {
      *error = Where(head) + why;
      return false;
    }
    run->pictures->push_back(std::move(picture));
  }
  return true;
}

bool RunRecipes(const std::string& recipe_dir, Run* run, std::string* error) {
  const fs::path dir(recipe_dir);
  // The palette file is optional; without it recipes can still use #RRGGBB colours.
  if (fs::exists(dir / "palette.txt") && !LoadPalette(dir / "palette.txt", &run->palette, error)) return false;
  std::vector<fs::path> recipes;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".pic") recipes.push_back(entry.path());
  }
  // A folder that cannot be opened gives an empty range rather than an exception, so the error is
  // looked at after the loop.
  if (ec) {
    *error = "cannot list " + recipe_dir + ": " + ec.message();
    return false;
  }
  // Directory order is unspecified; sorting fixes the order of the pictures and which of two equal
  // names is reported.
  std::sort(recipes.begin(), recipes.end());
  for (const fs::path& recipe : recipes) {
    std::vector<Line> lines;
    if (!ReadLines(recipe, &lines, error)) return false;
    for (size_t k = 0; k < lines.size();) {
      if (Split(lines[k].text)[0] != "picture") {
        *error = Where(lines[k]) + "expected a picture block";
        return false;
      }
      // The body lies between the header and the first line starting with end; the next block must
      // follow directly after it.
      size_t end = k + 1;
      while (end < lines.size() && Split(lines[end].text)[0] != "end") ++end;
      if (end == lines.size()) {
        *error = Where(lines[k]) + "picture without end";
        return false;
      }
      if (!DrawBlock(lines, k, end, run, error)) return false;
      k = end + 1;
    }
  }
  return true;
}

}  // namespace

// An empty want accepts every picture. After a failure the list holds the pictures finished before
// it.
bool GeneratePictureSet(const std::string& recipe_dir, std::vector<GeneratedPicture>* pictures, std::string* error,
                        const std::function<bool(const std::string& name)>& want) {
  pictures->clear();
  Run run;
  run.want = want;
  run.pictures = pictures;
  return RunRecipes(recipe_dir, &run, error);
}

// Body lines are not run, so a mistake in a drawing command goes unnoticed here; headers, names
// and block ends are still checked.
bool ListPictures(const std::string& recipe_dir, std::vector<PictureInfo>* pictures, std::string* error) {
  pictures->clear();
  Run run;
  run.listing = pictures;
  return RunRecipes(recipe_dir, &run, error);
}

// The whole set is made in memory before the output folder is touched, so a mistake in a recipe
// leaves that folder unchanged. A failed write can leave earlier pictures behind.
bool GeneratePictures(const std::string& recipe_dir, const std::string& out_dir, std::string* error) {
  std::vector<GeneratedPicture> pictures;
  if (!GeneratePictureSet(recipe_dir, &pictures, error)) return false;
  std::error_code ec;
  fs::create_directories(out_dir, ec);
  for (const GeneratedPicture& p : pictures) {
    const fs::path path = fs::path(out_dir) / p.name;
    // Binary mode keeps the encoded bytes from being altered by newline translation.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(p.file.data()), static_cast<std::streamsize>(p.file.size()));
    if (!out) {
      *error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

}  // namespace picgen
