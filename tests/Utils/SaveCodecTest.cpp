// The save codec: the exact record text, the cipher step, reading back every kind of value, refusing
// every damaged or hostile text, and the file-level promises (the last good save is never lost).
#include "SaveCodec.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <numbers>
#include <string>
#include <vector>

#include "Logging.h"
#include "UtilsTestSupport.h"
#include "engine/Xxtea.h"

namespace {

using utils_test::DataDirTest;

// The record of the save-format document's worked example.
SaveValue workedExample() {
    // Small enough to follow by hand, yet with a number, a boolean and a nested table. The text,
    // cipher and file tests all reuse it.
    return SaveTable{{"playerHeart", 5}, {"SettingInfo", SaveTable{{"settingBgMusic", true}}}};
}

// Each entry ends in a comma and a line break, the last one included, while the outer closing
// brace has neither. Nesting adds no indentation.
const std::string kWorkedExampleText =
    "{\n"
    "[\"playerHeart\"]=5,\n"
    "[\"SettingInfo\"]={\n"
    "[\"settingBgMusic\"]=true,\n"
    "},\n"
    "}";

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Read as unsigned: a byte above 127 could be negative as a plain char, and its shifted value
    // would index outside the digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A record shaped like the ones the game keeps: nested tables, number keys, a list, time stamps.
SaveValue realisticRecord() {
    // Keys 101, 102 and 201 have gaps between them, so a reader or writer that treated this table
    // as a list would change it.
    SaveTable props;
    props.set(101, SaveTable{{"count", 3}, {"time", 1700000000}});
    props.set(102, SaveTable{{"count", 0}, {"time", 1712345678}});
    props.set(201, SaveTable{{"count", 2}, {"time", 0}});
    SaveTable stars;
    // Gives the list 1, 2, 3, 0, 1, with a zero inside to show that it does not end the list.
    for (int i = 1; i <= 5; ++i)
        stars.append(i % 4);
    // The name holds a quote, a backslash, UTF-8 letters and a line break, so one record covers
    // most of the escaping as well.
    return SaveTable{{"playerHeart", 5},
                     {"beans", 1250},
                     {"diamonds", 12},
                     {"heartTime", 1712345678.5},
                     {"SettingInfo", SaveTable{{"settingBgMusic", true}, {"settingEffectMusic", false}}},
                     {"items", props},
                     {"stars", stars},
                     {"name", "Fa\"rm\\ \xe5\x86\x9c\xe5\x9c\xba\n"}};
}

// --- the record text -----------------------------------------------------------------------------

TEST(SaveCodecWriter, WorkedExampleIsByteExact) {
    EXPECT_EQ(SaveCodec::serialize(workedExample()), kWorkedExampleText);
}

TEST(SaveCodecWriter, NumbersUseFourteenSignificantDigits) {
    // Fourteen digits mark the switch to the exponent form: 99999999999999 is written out and
    // 1e+14 is not. 123456789012345 has fifteen digits and loses its last. At the small end 0.0001
    // stays plain and 1e-05 does not.
    const std::vector<std::pair<double, std::string>> cases = {
        {5, "5"},
        {-200, "-200"},
        {0.5, "0.5"},
        {2000, "2000"},
        {0, "0"},
        {1e-05, "1e-05"},
        {0.0001, "0.0001"},
        {1e+14, "1e+14"},
        {99999999999999, "99999999999999"},
        {123456789012345, "1.2345678901234e+14"},
        {1.0 / 3, "0.33333333333333"},
        {2.0 / 3, "0.66666666666667"},
        {1700000000, "1700000000"},
        {1712345678.25, "1712345678.25"},
        {-1.5e-7, "-1.5e-07"},
        {1e+100, "1e+100"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(SaveCodec::formatNumber(value), text) << text;
}

TEST(SaveCodecWriter, StringEscapesOnlyTheBytesTheReaderNeeds) {
    // A line break becomes a backslash followed by a real line break, whereas a carriage return
    // becomes a backslash and the letter r. Tabs and high bytes are written raw, even when they
    // are not valid UTF-8.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "\"plain\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\b", "\"a\\\\b\""},
        {"a\nb", "\"a\\\nb\""},
        {"a\rb", "\"a\\rb\""},
        {std::string("a\0b", 3), "\"a\\000b\""},
        {std::string("\0"
                     "1",
                     2),
         "\"\\0001\""},  // three digits, so a digit after the zero stays itself
        {"tab\there", "\"tab\there\""},
        {"\xe5\x86\x9c\xff", "\"\xe5\x86\x9c\xff\""},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(SaveCodec::serialize(value), text) << text;
}

TEST(SaveCodecWriter, KeysOfEveryKindAreBracketed) {
    // Keys are written in the order they were set. A string key is quoted inside its brackets, a
    // number or boolean is not, and an empty table still takes two lines.
    SaveTable t;
    t.set(101, "a");
    t.set(SaveKey::boolean(true), 1);
    t.set("k", SaveTable{});
    EXPECT_EQ(SaveCodec::serialize(t), "{\n[101]=\"a\",\n[true]=1,\n[\"k\"]={\n},\n}");
}

TEST(SaveCodecWriter, RefusesWhatItCannotWriteBack) {
    SaveTable deep;
    // The empty table is already level 1, so wrapping it kMaxSaveDepth times makes one level more
    // than the cap.
    for (int i = 0; i < Settings::kMaxSaveDepth; ++i)
        deep = SaveTable{{"d", deep}};  // one level too many
    // The long string alone fills the cap, and its quotes, key and braces push the text over it.
    const std::vector<std::pair<std::string, SaveValue>> cases = {
        {"cannot serialize a nil", SaveValue()},
        {"not finite", SaveTable{{"x", std::nan("")}}},
        {"not finite", SaveTable{{"x", HUGE_VAL}}},
        {"nested deeper", deep},
        {"capped", SaveTable{{"big", std::string(Settings::kMaxSaveFileBytes, 'x')}}},
    };
    for (const auto& [message, record] : cases) {
        try {
            SaveCodec::serialize(record);
            // Reached only when the record was accepted. The handler then checks the reason too,
            // so a refusal for the wrong cause also fails.
            ADD_FAILURE() << "no error for " << message;
        } catch (const SaveCodecError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(SaveCodecWriter, NumbersIgnoreTheProcessLocale) {
    // A comma-decimal locale breaks printf-based writers; the codec must not notice it.
    const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8", "nl_NL.UTF-8"};
    // Copied into a string because the pointer from setlocale may stop being valid at the next
    // call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* set = nullptr;
    // Takes the first of the names that this machine has installed, since the same locale is
    // spelled differently between systems.
    for (const char* name : candidates)
        if ((set = std::setlocale(LC_ALL, name))) break;
    if (!set) GTEST_SKIP() << "no comma-decimal locale is installed on this machine";
    // Confirms that the chosen locale really uses a comma. Otherwise the test would prove nothing.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    // Both directions run while the locale is active, as a reader that expected a comma would stop
    // at the 0 of 0.5.
    const std::string text = SaveCodec::serialize(SaveTable{{"x", 0.5}, {"y", 1e-05}});
    const SaveValue back = SaveCodec::parse(text);
    // Put back before the results are compared, so only the codec runs under the foreign locale.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(text, "{\n[\"x\"]=0.5,\n[\"y\"]=1e-05,\n}");
    EXPECT_EQ(back.get("x").numberOr(0), 0.5);
}

TEST(SaveCodecWriter, NumbersIgnoreTheGlobalStreamLocale) {
    // The C++ side of the same trap: a global locale with a comma and digit grouping.
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        // Groups of three digits: a stream under this locale would write 1700000000 as
        // 1.700.000.000.
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale takes ownership of the facet and deletes it, so the bare new needs no matching
    // delete. The call returns the former global locale, which is restored below.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const std::string text = SaveCodec::serialize(SaveTable{{"x", 0.5}, {"t", 1700000000}});
    const SaveValue back = SaveCodec::parse("{x=0.5, t=1700000000}");
    std::locale::global(previous);
    EXPECT_EQ(text, "{\n[\"x\"]=0.5,\n[\"t\"]=1700000000,\n}");
    EXPECT_EQ(back, SaveValue(SaveTable{{"x", 0.5}, {"t", 1700000000}}));
}

// --- the cipher step -----------------------------------------------------------------------------

TEST(SaveCodecCipher, WorkedExampleEnciphersToTheKnownBytes) {
    // Worked out with an independent implementation of the cipher and the engine's framing
    // (little-endian words, zero padding, a trailing length word) under the key "Abcdefg".
    EXPECT_EQ(hex(SaveCodec::encode(workedExample(), "Abcdefg")),
              "923f79913aa3de826a5f77eca37f6df5236377ce0171899e938606174394d7e3290147c6a67d51696ce6fe1b71d6766c"
              "ce2d05d01fac885eee6d940b93d58c87bb6417d358f91207");
    // The empty table is 3 bytes of text, padded to 4. With the length word that gives 8 bytes,
    // which is the padded case the first example does not reach.
    EXPECT_EQ(hex(SaveCodec::encode(SaveTable{}, "Abcdefg")), "712b8d98182edf6b");
}

TEST(SaveCodecCipher, TheFileIsTheCipherOfTheWholeTextAndNothingElse) {
    const std::string bytes = SaveCodec::encode(workedExample(), "Abcdefg");
    // Decrypting gives the bare text back, so there is no header, version or checksum around it
    // that a reader would have to skip.
    EXPECT_EQ(engine::Xxtea::decrypt(bytes, "Abcdefg").value_or("?"), kWorkedExampleText);
    EXPECT_EQ(bytes, engine::Xxtea::encrypt(kWorkedExampleText, "Abcdefg"));
}

TEST(SaveCodecCipher, TheBuiltInKeyIsSevenLetters) {
    ASSERT_EQ(Settings::kSaveFileKey.size(), 7u);
    for (char c : Settings::kSaveFileKey)
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(c)));
    // Called without a key, so the built-in one is used here and in the decode below.
    const std::string bytes = SaveCodec::encode(workedExample());
    EXPECT_EQ(SaveCodec::decode(bytes, "playInfo"), workedExample());
    // The wrong key has to end in nil and not in some other record, because nothing in the file
    // says which key it was written with.
    EXPECT_TRUE(SaveCodec::decode(bytes, "playInfo", "Bbcdefg").isNil());
}

// --- reading back --------------------------------------------------------------------------------

TEST(SaveCodecRoundTrip, EveryKindOfValueComesBackEqual) {
    // The length 22 keeps the zero byte inside the first string from ending it, and also takes in
    // the literal's own closing zero. A string that ends in a zero byte is therefore covered too.
    const std::vector<std::pair<std::string, SaveValue>> cases = {
        {"special bytes", SaveTable{{"s", std::string("q\" b\\ n\n r\r z\0 t\t end", 22)}}},
        {"utf-8", SaveTable{{"zh", "\xe5\x86\x9c\xe5\x9c\xba"}, {"ru", "\xd1\x84\xd0\xb5\xd1\x80\xd0\xbc\xd0\xb0"}}},
        {"number keys", SaveTable{{101, 1}, {102, 2}, {201, SaveTable{{"count", 3}}}}},
        {"booleans", SaveTable{{"on", true}, {"off", false}, {SaveKey::boolean(false), true}}},
        {"numbers", SaveTable{{"a", -200}, {"b", 0.5}, {"c", 1e-05}, {"d", 1e+14}, {"e", 0}}},
        {"time stamps", SaveTable{{"t1", 1700000000}, {"t2", 1999999999}, {"t3", 1712345678}}},
        {"list", SaveTable{{1, "a"}, {2, "b"}, {3, "c"}}},
        {"empty", SaveTable{}},
        {"nested", SaveTable{{"a", SaveTable{{"b", SaveTable{{"c", SaveTable{{"d", 4}}}}}}}}},
        {"realistic", realisticRecord()},
    };
    for (const auto& [name, record] : cases) {
        // Checked twice, as text alone and through the cipher, so a failure shows which of the two
        // layers lost something.
        EXPECT_EQ(SaveCodec::parse(SaveCodec::serialize(record)), record) << name;
        EXPECT_EQ(SaveCodec::decode(SaveCodec::encode(record), "playInfo"), record) << name;
    }
}

TEST(SaveCodecRoundTrip, NumbersKeepFourteenSignificantDigits) {
    // None of these can be expected back bit for bit, since a double may need up to 17 digits. The
    // last two lie at the far small end of the range.
    const std::vector<double> values = {1.0 / 3, 2.0 / 3, std::numbers::pi, 123456789012345, 1e-300, 5e-324};
    for (double v : values) {
        const SaveValue back = SaveCodec::parse(SaveCodec::serialize(v));
        ASSERT_TRUE(back.isNumber()) << v;
        // The reader must give exactly what strtod makes of the written digits, so any loss comes
        // from the writer's rounding alone.
        EXPECT_EQ(back.numberOr(0), std::strtod(SaveCodec::formatNumber(v).c_str(), nullptr)) << v;
        // The tolerance scales with the value, because a fixed one would be meaningless for
        // 1e-300.
        EXPECT_NEAR(back.numberOr(0), v, std::abs(v) * 1e-13) << v;
    }
}

TEST(SaveCodecRoundTrip, DepthUpToTheCapReads) {
    // This table is level 1 and the loop starts at 1, so the result is exactly kMaxSaveDepth
    // levels deep. The writer's refusal test goes one further.
    SaveTable deep{{"leaf", 1}};
    for (int i = 1; i < Settings::kMaxSaveDepth; ++i)
        deep = SaveTable{{"d", deep}};
    EXPECT_EQ(SaveCodec::parse(SaveCodec::serialize(deep)), SaveValue(deep));
}

TEST(SaveCodecReader, AcceptsEveryFormOfTheGrammar) {
    // Entries without a key are numbered on their own: in {10, 20, ["k"]=1, 30} the keyed entry
    // uses up no number and 30 gets key 3. In strings \65 is the byte 65, an A, and an escape
    // takes three digits at most, so \0660 reads as a B followed by a 0.
    const std::vector<std::pair<std::string, SaveValue>> cases = {
        {" \t\r\n{ } \n", SaveTable{}},
        {"{a=1; b = 2 ,}", SaveTable{{"a", 1}, {"b", 2}}},
        {"{_x9=true}", SaveTable{{"_x9", true}}},
        {"{10, 20, [\"k\"]=1, 30}", SaveTable{{1, 10}, {2, 20}, {"k", 1}, {3, 30}}},
        {"{true, false}", SaveTable{{1, true}, {2, false}}},
        {"{[1]=5, 7}", SaveTable{{1, 7}}},  // a later entry of the same key wins
        {"{a=1, a=2}", SaveTable{{"a", 2}}},
        {"{[2.5]=1, [-3]=2, [1E2]=3, [true]=4}", SaveTable{{2.5, 1}, {-3, 2}, {100, 3}, {SaveKey::boolean(true), 4}}},
        {"{x=-0.25e+2, y=007, z=1e-3}", SaveTable{{"x", -25}, {"y", 7}, {"z", 0.001}}},
        {"\"a\\nb\\tc\\rd\\65\\0660\\255\"", std::string("a\nb\tc\rdAB0\xff")},
        {"\"raw\nline\"", "raw\nline"},
        {"42", 42},
    };
    for (const auto& [text, value] : cases) {
        std::string why;
        EXPECT_EQ(SaveCodec::parse(text, &why), value) << text << ": " << why;
    }
}

TEST(SaveCodecReader, BadTextsGiveNothing) {
    // The grammar is data only, so calls, sums, functions, comments, nil, hex numbers and single
    // quotes are all refused. 1e999 does not fit a double. The last two entries go past the depth
    // cap, and 100000 braces must be stopped by that cap before nesting can use up the stack.
    const std::vector<std::string> cases = {
        "",
        "   ",
        "{",
        "}",
        "{[1]=2",
        "{[1]=}",
        "{[1]2}",
        "{[1=2}",
        "{a}",
        "{a=}",
        "{=1}",
        "{1,,2}",
        "{,}",
        "{1 2}",
        "{} {}",
        "{} x",
        "{[{}]=1}",
        "{nil}",
        "{a=nil}",
        "nil",
        "os.exit()",
        "{a=os.execute(\"rm -rf /\")}",
        "(function() end)()",
        "{x=1+1}",
        "{x=--1}",
        "{x=.5}",
        "{x=5.}",
        "{x=1e}",
        "{x=1e+}",
        "{x=0x10}",
        "{x=inf}",
        "{x=nan}",
        "{x=1e999}",
        "{x=-}",
        "{x=+1}",
        "{x='single'}",
        "\"unclosed",
        "\"bad escape \\q\"",
        "\"escape above a byte \\256\"",
        "\"ends in escape \\",
        "{true=1}",
        "{[true=1}",
        std::string("{\0}", 3),
        "{--comment\n}",
        std::string(Settings::kMaxSaveDepth + 1, '{') + std::string(Settings::kMaxSaveDepth + 1, '}'),
        std::string(100000, '{'),
    };
    for (const auto& text : cases) {
        std::string why;
        // Only the first 60 characters go into the message, which keeps the very long cases from
        // flooding the output.
        EXPECT_TRUE(SaveCodec::parse(text, &why).isNil()) << text.substr(0, 60);
        // A refusal must come with a reason, which the file loader needs in order to say what was
        // wrong.
        EXPECT_FALSE(why.empty()) << text.substr(0, 60);
    }
}

TEST(SaveCodecReader, EveryTruncationOfARealRecordGivesNothing) {
    const SaveValue record = realisticRecord();
    const std::string text = SaveCodec::serialize(record);
    const std::string bytes = SaveCodec::encode(record);
    // Runs over every proper prefix, the empty one included. The full length is left out because
    // that text is valid.
    for (size_t n = 0; n < text.size(); ++n)
        EXPECT_TRUE(SaveCodec::parse(std::string_view(text).substr(0, n)).isNil()) << "text cut at " << n;
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_TRUE(SaveCodec::decode(std::string_view(bytes).substr(0, n), "playInfo").isNil()) << "file cut at " << n;
    // The uncut bytes do read, so the refusals above come from the cut and not from the record.
    EXPECT_EQ(SaveCodec::decode(bytes, "playInfo"), record);
}

TEST(SaveCodecReader, FlippedBytesNeverReadAsAnotherRecord) {
    const SaveValue record = realisticRecord();
    const std::string bytes = SaveCodec::encode(record);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A fresh copy each time, so exactly one byte is wrong in each try.
        std::string damaged = bytes;
        // XOR with a nonzero value changes the byte whatever it was, so no try runs on undamaged
        // data by accident.
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);
        const SaveValue back = SaveCodec::decode(damaged, "playInfo");
        // A changed word scrambles the whole block under this cipher: the result is nothing.
        EXPECT_TRUE(back.isNil()) << "byte " << i;
    }
}

// --- the plain form ------------------------------------------------------------------------------

TEST(SaveCodecPlain, WriterOutputIsTheDocumentedForm) {
    // Mixes name keys with the number key 1. The number key is not written at all: its entry
    // appears as the bare value "x".
    SaveTable t{{"playerHeart", 5}, {"SettingInfo", SaveTable{{"settingBgMusic", true}}}, {1, "x"}};
    EXPECT_EQ(SaveCodec::serializePlain(t, "playInfo"),
              "playInfo = {\n"
              " playerHeart = 5,\n"
              " SettingInfo = {\n"
              " settingBgMusic = true,\n"
              "}\n"
              ",\n"
              "\"x\",\n"
              "}\n");
}

TEST(SaveCodecPlain, NumberKeysComeBackAsAList) {
    // Since number keys are not written, 101, 102 and 201 are renumbered 1, 2 and 3 by the reader.
    // Records that need their number keys must use the enciphered form.
    SaveTable items{{101, "a"}, {102, "b"}, {201, "c"}};
    const SaveValue back =
        SaveCodec::decode(SaveCodec::serializePlain(SaveTable{{"items", items}}, "itemsData"), "itemsData");
    EXPECT_EQ(back.get("items"), SaveValue(SaveTable{{1, "a"}, {2, "b"}, {3, "c"}}));
}

TEST(SaveCodecPlain, KeysThatAreNoNameKeepTheirBrackets) {
    // A space, a reserved word, a boolean key and a leading digit: none could stand as a bare
    // name, so their brackets stay and the table comes back equal.
    SaveTable t{{"two words", 1}, {"true", 2}, {SaveKey::boolean(false), 3}, {"9lives", 4}};
    EXPECT_EQ(SaveCodec::decode(SaveCodec::serializePlain(t, "TaskInfo"), "TaskInfo"), SaveValue(t));
}

TEST(SaveCodecPlain, HandWrittenPlainFileIsFoundByItsRecordName) {
    const std::string file = "playInfo = {\n playerHeart = 4,\n 7,\n 8,\n}\n";
    // The record name at the start marks the plain form. The two bare values take the keys 1 and 2
    // next to the named entry.
    EXPECT_EQ(SaveCodec::decode(file, "playInfo"), SaveValue(SaveTable{{"playerHeart", 4}, {1, 7}, {2, 8}}));
    // Without its name the same bytes are taken as a cipher, which they are not.
    EXPECT_TRUE(SaveCodec::decode(file, "StageInfo").isNil());
    // The name and the equals sign are not enough, since a readable table has to follow.
    EXPECT_TRUE(SaveCodec::decode("playInfo = nothing here", "playInfo").isNil());
    // With an empty name there is nothing to recognise the plain form by.
    EXPECT_TRUE(SaveCodec::decode(file, "").isNil());
}

TEST(SaveCodecPlain, PlainWriterNeedsARecordName) {
    try {
        SaveCodec::serializePlain(SaveTable{}, "");
        ADD_FAILURE();
    } catch (const SaveCodecError& e) {
        // The text is compared exactly, spelling included, and the file helper's log is checked
        // for the same words.
        EXPECT_STREQ(e.what(), "saveVarToFile function need varName");
    }
}

// --- files ---------------------------------------------------------------------------------------

class SaveCodecFiles : public DataDirTest {};

TEST_F(SaveCodecFiles, SaveThenLoadByBareNameAndByFullPath) {
    // Saved under the full path and loaded by the bare name, so both must lead to the same file in
    // the data folder. The second pair does it the other way round.
    ASSERT_TRUE(GF_saveTableToFile(realisticRecord(), "playInfo", path("pNormalLayer.sav")));
    EXPECT_EQ(GF_getTableFromFile("pNormalLayer.sav", "playInfo"), realisticRecord());
    // This variant takes no record name. The enciphered form does not store one, and the loader
    // only uses it to spot the plain form.
    ASSERT_TRUE(GF_saveTableToFileForString(workedExample(), "StageInfo.sav"));
    EXPECT_EQ(GF_getTableFromFile(path("StageInfo.sav"), "StageInfo"), workedExample());
    // The file holds the encoder's output and not a byte more.
    EXPECT_EQ(engine::FileSystem::readFile(path("StageInfo.sav")).value_or(""), SaveCodec::encode(workedExample()));
    EXPECT_EQ(m_log.count(engine::LogLevel::Warning) + m_log.count(engine::LogLevel::Error), 0u);
}

TEST_F(SaveCodecFiles, SaveFileNamesShareOneExtension) {
    EXPECT_EQ(SaveCodec::saveFileName("pNormalLayer"), "pNormalLayer" + std::string(Settings::kSaveFileExtension));
    EXPECT_EQ(SaveCodec::resolvePath("TeachData.sav"), path("TeachData.sav"));
    // An absolute path is left alone; only bare names are placed in the data folder.
    EXPECT_EQ(SaveCodec::resolvePath("/abs/TeachData.sav"), "/abs/TeachData.sav");
}

TEST_F(SaveCodecFiles, UnreadableFilesGiveNothingWithAWarning) {
    struct Case {
        std::string name;
        std::string bytes;
    };
    // A bare 5 is valid text for the parser, but a save must be a table, so the loader refuses it.
    // The garbage is 12 bytes, a whole number of words, so its length alone does not give it away.
    // The last case is one byte over the size cap.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"other key", SaveCodec::encode(workedExample(), "Zzzzzzz")},
        {"garbage", "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c"},
        {"truncated", SaveCodec::encode(workedExample()).substr(0, 20)},
        {"cipher of a non-table", engine::Xxtea::encrypt("5", Settings::kSaveFileKey)},
        {"cipher of nothing", engine::Xxtea::encrypt("", Settings::kSaveFileKey)},
        {"cipher of code", engine::Xxtea::encrypt("os.remove('x')", Settings::kSaveFileKey)},
        {"too large", std::string(Settings::kMaxSaveFileBytes + 1, '{')},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(engine::FileSystem::writeFileAtomic(path("f.sav"), c.bytes));
        // Cleared after the write, so the warnings counted below come from the load alone.
        m_log.clear();
        EXPECT_TRUE(GF_getTableFromFile("f.sav", "playInfo").isNil()) << c.name;
        EXPECT_GE(m_log.count(engine::LogLevel::Warning), 1u) << c.name;
        EXPECT_TRUE(m_log.contains("f.sav")) << c.name;
    }
}

TEST_F(SaveCodecFiles, MissingFileGivesNothingQuietly) {
    // A save that was never written is a normal state, not damage, so unlike the broken files it
    // leaves no line in the log.
    EXPECT_TRUE(GF_getTableFromFile("never-saved.sav", "playInfo").isNil());
    EXPECT_TRUE(GF_getTableFromFile(path("no/such/folder/x.sav"), "playInfo").isNil());
    EXPECT_TRUE(m_log.lines().empty());
}

TEST_F(SaveCodecFiles, UnwritableRecordLeavesTheLastGoodFile) {
    ASSERT_TRUE(GF_saveTableToFile(workedExample(), "playInfo", "pNormalLayer.sav"));
    // The raw bytes are kept for comparison, so even a rewrite with equal contents in another form
    // would be noticed.
    const std::string good = engine::FileSystem::readFile(path("pNormalLayer.sav")).value();
    // A nil and a NaN are both refused by the writer. Each answers false and logs one error, and
    // the file stays as it was.
    EXPECT_FALSE(GF_saveTableToFile(SaveValue(), "playInfo", "pNormalLayer.sav"));
    EXPECT_FALSE(GF_saveTableToFile(SaveTable{{"x", std::nan("")}}, "playInfo", "pNormalLayer.sav"));
    EXPECT_EQ(engine::FileSystem::readFile(path("pNormalLayer.sav")).value(), good);
    EXPECT_EQ(m_log.count(engine::LogLevel::Error), 2u);
    EXPECT_TRUE(m_log.contains("cannot serialize a nil"));
}

TEST_F(SaveCodecFiles, FailedWriteAnswersFalseAndKeepsTheLastGoodFile) {
    const SaveValue record = workedExample();
    ASSERT_TRUE(GF_saveTableToFile(record, "playInfo", "pNormalLayer.sav"));
    // Interrupts the write at each of these stages, the last being just before the temporary file
    // takes the place of the old one.
    for (auto step : {engine::FileSystem::WriteStep::TempWritten, engine::FileSystem::WriteStep::TempSynced,
                      engine::FileSystem::WriteStep::BeforeRename}) {
        // The hook answers false at the chosen step, which makes the write fail there, and true at
        // the other steps.
        engine::FileSystem::setWriteHook([step](engine::FileSystem::WriteStep s) { return s != step; });
        EXPECT_FALSE(GF_saveTableToFile(SaveTable{{"playerHeart", 1}}, "playInfo", "pNormalLayer.sav"));
        // Removed at once, because the hook applies to every write in the process and not only to
        // this one.
        engine::FileSystem::setWriteHook(nullptr);
        EXPECT_EQ(GF_getTableFromFile("pNormalLayer.sav", "playInfo"), record);
    }
    EXPECT_TRUE(m_log.contains("previous save is kept"));
}

TEST_F(SaveCodecFiles, SaveIntoAMissingFolderAnswersFalse) {
    // The folder is not created on the way: the save answers false and logs an error.
    EXPECT_FALSE(GF_saveTableToFile(workedExample(), "playInfo", path("missing/folder/x.sav")));
    EXPECT_GE(m_log.count(engine::LogLevel::Error), 1u);
}

TEST_F(SaveCodecFiles, PlainFileIsReadByTheSameLoader) {
    ASSERT_TRUE(GF_saveTableToFiles(workedExample(), "playInfo", "pNormalLayer.sav"));
    // rfind with position 0 only looks at the very start, so this checks the prefix of the file.
    EXPECT_EQ(engine::FileSystem::readFile(path("pNormalLayer.sav")).value_or("").rfind("playInfo = {\n", 0), 0u);
    EXPECT_EQ(GF_getTableFromFile("pNormalLayer.sav", "playInfo"), workedExample());
    // Without a record name the plain file could not be recognised later, so nothing is written,
    // not even an empty file.
    EXPECT_FALSE(GF_saveTableToFiles(workedExample(), "", "x.sav"));
    EXPECT_TRUE(m_log.contains("saveVarToFile function need varName"));
    EXPECT_FALSE(engine::FileSystem::exists(path("x.sav")));
}

TEST_F(SaveCodecFiles, TheKeyIsNeverLogged) {
    // Goes through three failures that log: a record that cannot be written, a file that cannot be
    // read and a folder that is missing.
    GF_saveTableToFile(SaveValue(), "playInfo", "a.sav");
    ASSERT_TRUE(engine::FileSystem::writeFileAtomic(path("b.sav"), "garbage!"));
    GF_getTableFromFile("b.sav", "playInfo");
    GF_saveTableToFile(workedExample(), "playInfo", path("missing/c.sav"));
    // With an empty log the check for the key would pass without proving anything.
    ASSERT_FALSE(m_log.lines().empty());
    EXPECT_FALSE(m_log.contains(std::string(Settings::kSaveFileKey)));
}

}  // namespace
