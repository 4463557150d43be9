#include "crypto/passwordstrength.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace PasswordStrength {

namespace {

// Lower case, as the words of the list are written; only ASCII letters fold, so an
// accented letter stays itself.
std::string folded(std::string_view text)
{
    std::string out(text);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

// The passwords that lists of leaked passwords show first, in Italy and elsewhere,
// written in lower case and without the digits and signs people add at the end.
constexpr std::array kCommon = {
    "password",  "passw0rd",   "qwertyuiop",    "qwerty",      "qwertz",     "azerty",
    "asdfghjkl", "asdfgh",     "zxcvbnm",       "iloveyou",    "ciaociao",   "ciao",
    "amoremio",  "amore",      "tiamo",         "tesoro",      "letmein",    "welcome",
    "benvenuto", "admin",      "administrator", "root",        "changeme",   "segreto",
    "segreta",   "parola",     "parolachiave",  "chiave",      "accesso",    "football",
    "calcio",    "juventus",   "milan",         "inter",       "napoli",     "roma",
    "lazio",     "fiorentina", "forzajuve",     "forzanapoli", "forzamilan", "forzainter",
    "forzaroma", "dragon",     "monkey",        "master",      "sunshine",   "princess",
    "shadow",    "superman",   "batman",        "starwars",    "pokemon",    "computer",
    "internet",  "baseball",   "michael",       "jennifer",    "francesco",  "alessandro",
    "andrea",    "giuseppe",   "giovanni",      "antonio",     "marco",      "luca",
    "matteo",    "lorenzo",    "giulia",        "francesca",   "chiara",     "martina",
    "federica",  "valentina",  "stefania",      "simona",      "barbara",    "roberta",
    "elisa",     "cassa",      "contabilita",   "ufficio",     "azienda",    "negozio",
    "fattura",   "fatture",    "banca",         "soldi",       "denaro",     "taccuro",
    "primanota", "italia",     "estate",        "inverno",     "natale",     "pasqua",
    "gennaio",   "febbraio",   "settembre",     "ottobre",     "dicembre",   "abc",
    "abcd",      "abcde",      "abcdef",        "abc123",      "aaaaaa",     "qazwsx",
    "trustno1",  "whatever",   "freedom",       "hello",       "secret",     "login",
    "user",      "guest",      "test",          "prova",       "provaprova", "nessuna",
    "niente",
};

bool listed(const std::string &word)
{
    return std::find(kCommon.begin(), kCommon.end(), word) != kCommon.end();
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLower(char c)
{
    return c >= 'a' && c <= 'z';
}

// One character repeated, or consecutive letters or digits one way or the other.
bool isRunOrRepeat(const std::string &text)
{
    if (text.size() < 2)
        return true;
    const int step =
        int(static_cast<unsigned char>(text[1])) - int(static_cast<unsigned char>(text[0]));
    if (step < -1 || step > 1)
        return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const int d =
            int(static_cast<unsigned char>(text[i])) - int(static_cast<unsigned char>(text[i - 1]));
        if (d != step)
            return false;
        const bool sameKind = (isDigit(text[i]) && isDigit(text[i - 1])) ||
                              (isLower(text[i]) && isLower(text[i - 1])) || text[i] == text[i - 1];
        if (!sameKind)
            return false;
    }
    return true;
}

} // namespace

bool isCommon(std::string_view password)
{
    const std::string word = folded(password);
    if (isRunOrRepeat(word) || listed(word))
        return true;
    // "Password1!", "juventus2024", "ciao1234": the word before what was added at its end.
    std::size_t end = word.size();
    while (end > 0 && !isLower(word[end - 1]) && static_cast<unsigned char>(word[end - 1]) < 0x80)
        --end;
    if (end == 0)
        return false; // digits and signs only: judged by their length and kinds
    const std::string stem = word.substr(0, end);
    return listed(stem) || isRunOrRepeat(stem);
}

Level assess(std::string_view password)
{
    if (password.size() < kMinimumLength)
        return Level::TooShort;
    if (isCommon(password))
        return Level::Common;
    bool lower = false;
    bool upper = false;
    bool digit = false;
    bool other = false;
    std::array<bool, 256> seen{};
    std::size_t distinct = 0;
    for (const char ch : password) {
        const auto c = static_cast<unsigned char>(ch);
        if (!seen[c]) {
            seen[c] = true;
            ++distinct;
        }
        if (c >= 'a' && c <= 'z')
            lower = true;
        else if (c >= 'A' && c <= 'Z')
            upper = true;
        else if (c >= '0' && c <= '9')
            digit = true;
        else
            other = true;
    }
    const int pool = (lower ? 26 : 0) + (upper ? 26 : 0) + (digit ? 10 : 0) + (other ? 33 : 0);
    // Characters used again and again add little: count each at most twice.
    const std::size_t effective = std::min(password.size(), distinct * 2);
    const double bits = double(effective) * std::log2(double(std::max(pool, 2)));
    if (bits < 45)
        return Level::Weak;
    if (bits < 65)
        return Level::Fair;
    return Level::Strong;
}

} // namespace PasswordStrength
