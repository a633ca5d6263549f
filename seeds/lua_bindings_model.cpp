// Script bindings of the deal types, the generator, the seed tables, the
// difficulty curves and the package utilities.
#include <lua/lua.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <type_traits>

#include "seeds/cards/pile_codec.h"
#include "seeds/config/seed_config_model.h"
#include "seeds/config/solitaire_const.h"
#include "seeds/difficulty/dynamic_difficulty.h"
#include "seeds/lua_bindings.h"
#include "seeds/random/jit_random.h"
#include "seeds/random/random_pile.h"
#include "seeds/util/errors.h"
#include "seeds/util/file_tool.h"
#include "seeds/util/gzip.h"
#include "seeds/util/log.h"
#include "seeds/util/md5_tool.h"
#include "seeds/util/time_tool.h"
#include "seeds/util/xxtea.h"

namespace SolitaireSeed {

namespace {

// Lua strings carry bytes; the package's byte arrays travel as strings.
std::string Str(const Bytes& b) { return ToText(b); }
// A missing array stays missing: nullopt reaches the scripts as nil, while an empty array becomes
// "". Together with the overload above, callers write Str(...) without caring which of the two a
// routine returns.
std::optional<std::string> Str(const std::optional<Bytes>& b) {
  if (!b) return std::nullopt;
  return ToText(*b);
}

// A Lua number as the generator's argument: an integral value in 32-bit range is
// an integer (so LJ_DUALNUM keeps integer results), anything else a double.
JitArg Arg(double v) {
  // The range is tested first because casting a double outside it to int32_t is undefined. Then
  // the round trip finds fractions: 3.0 gives 3 and compares equal, so it goes on as an integer;
  // 2.5 gives 2 and stays a double, as does 2147483648.0, which is out of range. NaN fails the
  // first comparison and stays a double too.
  if (v >= -2147483648.0 && v <= 2147483647.0 && static_cast<double>(static_cast<int32_t>(v)) == v)
    return static_cast<int32_t>(v);
  return v;
}

// A map reaches the scripts as a table copied when the member is read, keyed by
// the map's text or integer keys.
template <class M>
lua::Table MapTable(const lua::State& s, const M& map) {
  // The getters that call this run when a script reads the member, so the State they captured by
  // reference must still be alive then. Writing to the table changes the copy and leaves the C++
  // map as it was.
  lua::Table t = s.NewTable();
  for (const auto& [key, value] : map) {
    // Decided at compile time, so for a given map just the fitting branch is compiled: a text key
    // could not be cast to int. Enum and integer keys both go through the cast below, and a script
    // indexes the table with the number.
    if constexpr (std::is_convertible_v<decltype(key), std::string_view>) {
      t.Set(std::string_view(key), value);
    } else {
      t.Set(static_cast<int>(key), value);
    }
  }
  return t;
}

// Plain deal types first, then the codecs. AsciiCard, NumberCard and NormalCard translate one card
// to and from text and the matching Pile classes do the same for a whole pile; they offer static
// functions and have no constructor bound.
void RegisterCards(lua::State& s) {
  lua::Enum<ESuit>(s, "SolitaireSeed.ESuit");
  lua::Enum<ERank>(s, "SolitaireSeed.ERank");
  lua::Class<Card>(s, "SolitaireSeed.Card")
      .Constructor([](int32_t suit, int32_t rank) { return std::make_shared<Card>(suit, rank); })
      .Field("Suit", &Card::Suit)
      .Field("Rank", &Card::Rank);
  lua::Class<Pile>(s, "SolitaireSeed.Pile")
      .Constructor<>()
      .Field("Cards", &Pile::Cards)
      .Method("Count", [](const Pile& p) { return static_cast<int32_t>(p.Cards.size()); })
      .Method("Add", [](Pile& p, const Card& c) { p.Cards.push_back(c); })
      // 1-based, as scripts count
      .Method("Get", [](const Pile& p, int32_t i) -> Card {
        // The lower bound is tested first, so the cast to size_t never sees a negative index,
        // which would wrap to a huge value. With 52 cards, 1 reads Cards[0], 52 reads Cards[51],
        // and 0 or 53 raises IndexError.
        if (i < 1 || static_cast<size_t>(i) > p.Cards.size()) throw IndexError("card index out of range");
        // The return type is Card by value, so changing the card a script got from Get leaves the
        // pile unchanged.
        return p.Cards[static_cast<size_t>(i - 1)];
      });
  lua::Class<NormalPileData>(s, "SolitaireSeed.NormalPileData")
      .Constructor<>()
      .Field("seed", &NormalPileData::seed)
      .Field("seedId", &NormalPileData::seedId)
      .Field("seedStrArr", &NormalPileData::seedStrArr);
  lua::Class<AsciiCard>(s, "SolitaireSeed.AsciiCard")
      .Constant("ascii", std::string(AsciiCard::ascii))
      .StaticFunction("GetCard", [](const std::string& letter) { return AsciiCard::GetCard(std::string_view(letter)); })
      .StaticFunction("ToString", [](const Card& c) { return AsciiCard::ToString(c); });
  lua::Class<NumberCard>(s, "SolitaireSeed.NumberCard")
      .StaticFunction("GetCard", [](const std::string& t) { return NumberCard::GetCard(t); })
      .StaticFunction("ToString", [](const Card& c) { return NumberCard::ToString(c); });
  lua::Class<NormalCard>(s, "SolitaireSeed.NormalCard")
      .Constant("rank", std::string(NormalCard::rank))
      .StaticFunction("GetCard", [](const std::string& t) { return NormalCard::GetCard(t); })
      .StaticFunction("ToString", [](const Card& c) { return NormalCard::ToString(c); });
  lua::Class<AsciiPile>(s, "SolitaireSeed.AsciiPile")
      .StaticFunction("Decode", [](const std::string& t) { return AsciiPile::Decode(t); })
      .StaticFunction("Encode", [](const Pile& p) { return AsciiPile::Encode(p); });
  lua::Class<NumberPile>(s, "SolitaireSeed.NumberPile")
      .StaticFunction("Decode", [](const std::string& t) { return NumberPile::Decode(t); })
      .StaticFunction("Encode", [](const Pile& p) { return NumberPile::Encode(p); });
  // Decode accepts either the JSON text or an already read NormalPileData, picked by the
  // argument's type. In Encode the seedId may be nil, which arrives as an empty optional.
  lua::Class<NormalPile>(s, "SolitaireSeed.NormalPile")
      .StaticFunction("Decode", [](const std::string& json) { return NormalPile::Decode(std::string_view(json)); })
      .StaticFunction("Decode", [](const NormalPileData& d) { return NormalPile::Decode(d); })
      .StaticFunction("Encode", [](const Pile& p, std::optional<std::string> seedId) { return NormalPile::Encode(p, seedId); });
}

// random() with any argument list: nil counts as 0, a text must read as a
// number, and arguments after the second are ignored. The plain numeric forms
// are bound before this one and take the common calls.
int JitRandomAnyArgs(lua_State* L) {
  JitRandom& r = lua::Stack<JitRandom>::Get(L, 1);
  std::vector<JitArg> args;
  const int top = lua_gettop(L);
  // At most indexes 2 and 3 are read, since index 1 is the generator: random(1, 6, 9) uses 1 and
  // 6, and the 9 is not even checked for its type. With no arguments top is 1 and the list stays
  // empty.
  for (int i = 2; i <= top && i <= 3; ++i) {
    switch (lua_type(L, i)) {
      case LUA_TNIL:
        // The nil still takes its place in the list, so random(nil, 5) remains a call with two
        // arguments rather than becoming random(5).
        args.emplace_back(std::monostate{});
        break;
      case LUA_TNUMBER:
        args.push_back(Arg(lua_tonumber(L, i)));
        break;
      case LUA_TBOOLEAN:
        args.emplace_back(lua_toboolean(L, i) != 0);
        break;
      case LUA_TSTRING: {
        std::size_t n = 0;
        const char* text = lua_tolstring(L, i, &n);
        args.emplace_back(std::string(text, n));
        break;
      }
      default:
        // Index 2 on the stack is the script's first argument, hence i - 1: random({}) reports
        // argument 1. Tables, functions and userdata end here.
        throw ArgumentError("random: argument " + std::to_string(i - 1) + " is not a number");
    }
  }
  lua_pushnumber(L, r.random(args));
  return 1;
}

// Scripts see U64double as a class: the binding layer binds classes, not unions.
struct U64doubleBox {
  U64double value{};
};

// A 64-bit word written as decimal digits, all of it.
std::uint64_t Word(const std::string& text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars skips no blanks, takes no sign here and stops at the first character that is not a
  // digit, so the end pointer must be checked as well: "12x" parses as 12 but stops early and is
  // refused. 18446744073709551615 is the largest word accepted; one more sets error.
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    throw ArgumentError("not a 64-bit unsigned word: \"" + text + "\"");
  return value;
}

void RegisterRandom(lua::State& s) {
  // 64-bit words travel as decimal text: a Lua number holds only 53 bits.
  lua::Class<RandomState>(s, "SolitaireSeed.RandomState")
      .Constructor<>()
      .Field("valid", &RandomState::valid)
      .Property(
          "gen",
          [](const RandomState& r) {
            // The getter builds a fresh list of decimal texts from r.gen. Changing one entry of it
            // does not reach the state; a script assigns the whole list back to gen.
            std::vector<std::string> words;
            for (std::uint64_t w : r.gen) words.push_back(std::to_string(w));
            return words;
          },
          [](RandomState& r, const std::vector<std::string>& words) {
            if (words.size() != 4) throw ArgumentError("gen: 4 words expected, got " + std::to_string(words.size()));
            std::uint64_t parsed[4];
            for (int i = 0; i < 4; ++i) parsed[i] = Word(words[i]);
            // The words are parsed into a local array first and copied once all four are good: if
            // the third text is malformed, Word throws and the state keeps its old contents. The
            // valid flag is not set here; scripts have it as a field of its own.
            std::copy(parsed, parsed + 4, r.gen);
          });
  // Both properties look at the same eight bytes, so writing one and reading the other gives the
  // bit pattern: d = 1.0 makes u64 read "4607182418800017408", and writing that text back gives
  // 1.0.
  lua::Class<U64doubleBox>(s, "SolitaireSeed.U64double")
      .Constructor<>()
      .Property(
          "u64", [](const U64doubleBox& v) { return std::to_string(v.value.u64); },
          [](U64doubleBox& v, const std::string& text) { v.value.u64 = Word(text); })
      .Property(
          "d", [](const U64doubleBox& v) { return v.value.d; }, [](U64doubleBox& v, double d) { v.value.d = d; });
  // The overloads for none, one and two numbers come before the raw one, which takes what they do
  // not match, such as nil, a boolean or more than two arguments. LJ_DUALNUM is a static, so
  // setting it affects all generators in the process.
  lua::Class<JitRandom>(s, "SolitaireSeed.JitRandom")
      .Constructor<>()
      .StaticField("LJ_DUALNUM", &JitRandom::LJ_DUALNUM)
      .Method("randomseed", [](JitRandom& r, double d) { r.randomseed(d); })
      .Method("random", [](JitRandom& r) { return r.random(); })
      .Method("random", [](JitRandom& r, double m) { return r.random(std::vector<JitArg>{Arg(m)}); })
      .Method("random", [](JitRandom& r, double m, double n) { return r.random(std::vector<JitArg>{Arg(m), Arg(n)}); })
      .RawMethod<&JitRandomAnyArgs>("random");
  lua::Class<RandomPile>(s, "SolitaireSeed.RandomPile").StaticFunction("Decode", [](double seed) {
    return RandomPile::Decode(seed);
  });
}

void RegisterConfig(lua::State& s) {
  lua::Enum<ESeedType>(s, "SolitaireSeed.ESeedType");
  lua::Enum<EGameType>(s, "SolitaireSeed.EGameType");
  lua::Enum<EDraw>(s, "SolitaireSeed.EDraw");
  lua::Enum<ESeedDifficulty>(s, "SolitaireSeed.ESeedDifficulty");
  lua::Class<SeedConfigHelper>(s, "SolitaireSeed.SeedConfigHelper")
      .StaticFunction("GetDraw", [](ESeedType t) { return SeedConfigHelper::GetDraw(t); })
      .StaticFunction("GetDraw", [](const SeedConfigItem& i) { return SeedConfigHelper::GetDraw(i); })
      .StaticFunction("GetGameType", [](ESeedType t) { return SeedConfigHelper::GetGameType(t); })
      .StaticFunction("GetGameType", [](const SeedConfigItem& i) { return SeedConfigHelper::GetGameType(i); })
      .StaticFunction("GetSeedType", &SeedConfigHelper::GetSeedType);
  lua::Class<SeedConfigItem>(s, "SolitaireSeed.SeedConfigItem")
      .Constructor<>()
      .Field("seed_id", &SeedConfigItem::seed_id)
      .Field("draw_sort", &SeedConfigItem::draw_sort)
      .Field("draw_type", &SeedConfigItem::draw_type)
      .Field("seed_tep", &SeedConfigItem::seed_tep)
      .Field("date_id", &SeedConfigItem::date_id)
      .Field("rank_id", &SeedConfigItem::rank_id)
      .Field("ws_tep", &SeedConfigItem::ws_tep)
      .Method("GetDraw", &SeedConfigItem::GetDraw)
      .Method("GetGameType", &SeedConfigItem::GetGameType);
  lua::Class<SeedProbConstant>(s, "SolitaireSeed.SeedProbConstant")
      .Constructor<>()
      .Field("GameCount", &SeedProbConstant::GameCount)
      .Field("ProbList", &SeedProbConstant::ProbList)
      .Method("Parse", [](SeedProbConstant& c, const std::string& t) { return c.Parse(t); });
  lua::Class<SeedConstant>(s, "SolitaireSeed.SeedConstant")
      .Constructor<>()
      .Field("IsOpen", &SeedConstant::IsOpen)
      .Field("SwitchV", &SeedConstant::SwitchV)
      .Field("SeedProbList", &SeedConstant::SeedProbList)
      .Method("Parse", [](SeedConstant& c, const std::string& t) { return c.Parse(t); });
  // A group gets its seed type from the constructor, and SeedType is read-only afterwards. ItemDic
  // and DailyChaItemDic are copies made by MapTable, so entries go in through AddSeedItem,
  // AddNorSeedItem or AddChaSeedItem, not by writing to those tables.
  lua::Class<SeedGroup>(s, "SolitaireSeed.SeedGroup")
      .Constructor([](ESeedType t) { return std::make_shared<SeedGroup>(t); })
      .ReadOnlyField("SeedType", &SeedGroup::SeedType)
      .Field("Items", &SeedGroup::Items)
      .Property("ItemDic", [&s](const SeedGroup& g) { return MapTable(s, g.ItemDic); })
      .Property("DailyChaItemDic", [&s](const SeedGroup& g) { return MapTable(s, g.DailyChaItemDic); })
      .Method("AddSeedItem", &SeedGroup::AddSeedItem)
      .Method("AddNorSeedItem", &SeedGroup::AddNorSeedItem)
      .Method("AddChaSeedItem", &SeedGroup::AddChaSeedItem)
      .StaticFunction("GetDailyChallengeKey", &SeedGroup::GetDailyChallengeKey)
      .Method("GetDifficultyItems", [](const SeedGroup& g, ESeedDifficulty d) -> std::optional<std::vector<SeedConfigItemPtr>> {
        // The method returns a pointer that may be null. Null becomes nil and an existing but
        // empty list becomes an empty one, so a script can tell the two apart. The vector is
        // copied, so adding to it leaves the group unchanged.
        const auto* list = g.GetDifficultyItems(d);
        if (!list) return std::nullopt;
        return *list;
      })
      .Method("GetChallengeSeedItem", &SeedGroup::GetChallengeSeedItem);
  lua::Class<ClockRandom>(s, "SolitaireSeed.ClockRandom")
      .Method("Next", [](ClockRandom& r, std::int32_t maxExclusive) { return r.Next(maxExclusive); })
      .Method("Next", [](ClockRandom& r, std::int32_t minValue, std::int32_t maxExclusive) {
        return r.Next(minValue, maxExclusive);
      });
  // random hands out the address of the model's member, so a draw made by a script advances the
  // same generator the model owns. items goes out by value and the dictionaries through MapTable,
  // so adding entries to those does not reach the model.
  lua::Class<SeedConfigModel>(s, "SolitaireSeed.SeedConfigModel")
      .Property("random", [](SeedConfigModel& m) { return &m.random; })
      .Field("LimitOpenIndex", &SeedConfigModel::LimitOpenIndex)
      .Field("CurSeedConstant", &SeedConfigModel::CurSeedConstant)
      .Property("items", [](const SeedConfigModel& m) { return m.items; })
      .Property("itemDic", [&s](const SeedConfigModel& m) { return MapTable(s, m.itemDic); })
      .Property("seedGroupDic", [&s](const SeedConfigModel& m) { return MapTable(s, m.seedGroupDic); })
      .Property("seedConstantDic", [&s](const SeedConfigModel& m) { return MapTable(s, m.seedConstantDic); })
      .Method("InitModel", &SeedConfigModel::InitModel)
      .Method("LoadConstantConfig", &SeedConfigModel::LoadConstantConfig)
      .Method("InitNewConstantConfig", &SeedConfigModel::InitNewConstantConfig)
      .Method("InitSeedConstant", [](SeedConfigModel& m, const std::string& t) { m.InitSeedConstant(t); })
      .Method("InitSeedProbConstant",
              [](SeedConfigModel& m, const std::string& t) { return m.InitSeedProbConstant(t); })
      .Method("LoadCacheConfig", &SeedConfigModel::LoadCacheConfig)
      .Method("LoadPackageConfig", &SeedConfigModel::LoadPackageConfig)
      .Method("UpdateCurSeedConstant", &SeedConfigModel::UpdateCurSeedConstant)
      .Method("IsOpen", &SeedConfigModel::IsOpen)
      .Method("GetSeedItemKey", [](const SeedConfigModel&, const std::string& seedId, ESeedType seedType) {
        // The C++ routine is static; the unnamed model parameter is there so that scripts can call
        // it with a colon like the other methods, and is not used.
        return SeedConfigModel::GetSeedItemKey(seedId, seedType);
      })
      .Method("GetSeedItem", &SeedConfigModel::GetSeedItem)
      .Method("GetSeedGroup", &SeedConfigModel::GetSeedGroup)
      .Method("GetItems", [](const SeedConfigModel& m, EGameType g, EDraw d, ESeedDifficulty f)
                              -> std::optional<std::vector<SeedConfigItemPtr>> {
        const auto* list = m.GetItems(g, d, f);
        if (!list) return std::nullopt;
        return *list;
      })
      .Method("RandomSeedItem", &SeedConfigModel::RandomSeedItem)
      .Method("IsNewUserLevel", &SeedConfigModel::IsNewUserLevel)
      .Method("GetNewbieSeed", &SeedConfigModel::GetNewbieSeed)
      .Method("GetSeedProbConstant", &SeedConfigModel::GetSeedProbConstant)
      .Method("RandomDifficulty", &SeedConfigModel::RandomDifficulty);
  lua::Class<SolitaireConst>(s, "SolitaireSeed.SolitaireConst")
      .Constant("NorDraw1FileName", std::string(SolitaireConst::NorDraw1FileName))
      .Constant("NorDraw3FileName", std::string(SolitaireConst::NorDraw3FileName))
      .Constant("ChaDraw1FileName", std::string(SolitaireConst::ChaDraw1FileName))
      .Constant("ChaDraw3FileName", std::string(SolitaireConst::ChaDraw3FileName));
}

// The records that parse a text come first, then the model that holds them. The parse methods of
// DifficultyLineData and LevelDifficultyData pass on the C++ result, while the one of
// LayerLevelData returns nothing to the script.
void RegisterDifficulty(lua::State& s) {
  lua::Class<DifficultyLineData>(s, "SolitaireSeed.DifficultyLineData")
      .Constructor<>()
      .Field("lineFlag", &DifficultyLineData::lineFlag)
      .Field("isOpen", &DifficultyLineData::isOpen)
      .Field("difficultyList", &DifficultyLineData::difficultyList)
      .Method("parse", [](DifficultyLineData& d, const std::string& t) { return d.parse(t); });
  lua::Class<LevelDifficultyData>(s, "SolitaireSeed.LevelDifficultyData")
      .Constructor<>()
      .Field("level", &LevelDifficultyData::level)
      .Field("startIndex", &LevelDifficultyData::startIndex)
      .Field("endIndex", &LevelDifficultyData::endIndex)
      .Method("parse", [](LevelDifficultyData& d, const std::string& t) { return d.parse(t); });
  lua::Class<LayerLevelData>(s, "SolitaireSeed.LayerLevelData")
      .Constructor<>()
      .Field("layer", &LayerLevelData::layer)
      .Field("levelDifficultyList", &LayerLevelData::levelDifficultyList)
      .Method("parse", [](LayerLevelData& d, const std::string& t) { d.parse(t); })
      .Method("GetDynamicIndex", &LayerLevelData::GetDynamicIndex);
  lua::Class<DynamicDifficultyModel>(s, "SolitaireSeed.DynamicDifficultyModel")
      .Property("difficultyLineDic", [&s](const DynamicDifficultyModel& m) { return MapTable(s, m.difficultyLineDic); })
      .Property("layerDifficultyDic",
                [&s](const DynamicDifficultyModel& m) { return MapTable(s, m.layerDifficultyDic); })
      .Method("InitModel", &DynamicDifficultyModel::InitModel)
      .Method("CheckLineIsOpen", &DynamicDifficultyModel::CheckLineIsOpen)
      .Method("GetDynamicDifficulty", &DynamicDifficultyModel::GetDynamicDifficulty);
}

// A log argument as text: numbers and texts as Lua writes them, booleans as
// "True"/"False", nil as "".
std::string LogText(lua_State* L, int i) {
  // LUA_TNONE is an index beyond the last argument: Log.I() without arguments gives an empty
  // message instead of an error.
  switch (lua_type(L, i)) {
    case LUA_TNONE:
    case LUA_TNIL:
      return std::string();
    case LUA_TBOOLEAN:
      return lua_toboolean(L, i) ? "True" : "False";
    case LUA_TNUMBER:
    case LUA_TSTRING: {
      std::size_t n = 0;
      lua_pushvalue(L, i);  // lua_tolstring turns a number in place into a text
      const char* text = lua_tolstring(L, -1, &n);
      std::string out(text, n);
      lua_pop(L, 1);
      return out;
    }
    default:
      // Tables, functions and other values are written as their type name, for example "table"; no
      // __tostring is looked up.
      return luaL_typename(L, i);
  }
}

// Log.I/W/E(msg, args...): with arguments the message is a composite format
// ("{0}", "{1}" ...), formatted only when the level lets the line through.
template <LogLevel Threshold>
int LogWithArgs(lua_State* L) {
  const int top = lua_gettop(L);
  // The level is tested before the arguments are turned into text, so a suppressed line costs no
  // formatting. A line passes when the level is at or above Threshold.
  if (Log::Level() < Threshold) return 0;
  std::string text = LogText(L, 1);
  // A message without arguments skips the formatter, so braces in it are logged as they stand. A
  // nil argument counts: Log.I("a {0}", nil) has top 2 and formats with "".
  if (top > 1) {
    std::vector<std::string> args;
    for (int i = 2; i <= top; ++i) args.push_back(LogText(L, i));
    text = FormatComposite(text, args);
  }
  if constexpr (Threshold == LogLevel::Normal) {
    Log::I(text);
  } else if constexpr (Threshold == LogLevel::Warning) {
    Log::W(text);
  } else {
    Log::E(text);
  }
  return 0;
}

void RegisterUtil(lua::State& s) {
  lua::Enum<LogLevel>(s, "SolitaireSeed.LogLevel");
  // I, W and E are each bound twice: a lone text takes the direct form, and a call with arguments
  // or a non-text message falls to the raw one. LogException wraps the text in a
  // std::runtime_error, since scripts have no C++ exception to pass.
  lua::Class<Log>(s, "SolitaireSeed.Log")
      .StaticProperty("Level", &Log::Level, &Log::SetLevel)
      .StaticFunction("I", [](const std::string& m) { Log::I(m); })
      .StaticFunction("W", [](const std::string& m) { Log::W(m); })
      .StaticFunction("E", [](const std::string& m) { Log::E(m); })
      .RawStaticFunction<&LogWithArgs<LogLevel::Normal>>("I")
      .RawStaticFunction<&LogWithArgs<LogLevel::Warning>>("W")
      .RawStaticFunction<&LogWithArgs<LogLevel::Error>>("E")
      .StaticFunction("LogInfo", [](const std::string& m) { Log::LogInfo(m); })
      .StaticFunction("LogWarning", [](const std::string& m) { Log::LogWarning(m); })
      .StaticFunction("LogError", [](const std::string& m) { Log::LogError(m); })
      .StaticFunction("LogException", [](const std::string& m) { Log::LogException(std::runtime_error(m)); });
  // The resource key itself is not handed to scripts: they only need the
  // envelope operations, which use it inside the host.
  lua::Class<XXTEA>(s, "SolitaireSeed.XXTEA")
      .StaticField("RES_PRE", &XXTEA::RES_PRE)
      .StaticFunction("IsVDXResEncrypt", [](const std::string& t) { return XXTEA::IsVDXResEncrypt(t); })
      .StaticFunction("VDXResDecrypt", [](const std::string& t) { return XXTEA::VDXResDecrypt(t); })
      .StaticFunction("VDXResEncrypt", [](const std::string& t) { return XXTEA::VDXResEncrypt(t); })
      .StaticFunction("Encrypt", [](const std::string& d, const std::string& k) {
        return Str(XXTEA::Encrypt(std::string_view(d), std::string_view(k)));
      })
      .StaticFunction("EncryptToBase64String", [](const std::string& d, const std::string& k) {
        return XXTEA::EncryptToBase64String(std::string_view(d), std::string_view(k));
      })
      .StaticFunction("Decrypt", [](const std::string& d, const std::string& k) {
        // Encrypted data is binary, so it is converted with ToBytes, while the key stays a text
        // view. DecryptToString below differs in returning its result directly instead of passing
        // it through Str.
        return Str(XXTEA::Decrypt(ToBytes(d), std::string_view(k)));
      })
      .StaticFunction("DecryptBase64String", [](const std::string& d, const std::string& k) {
        return Str(XXTEA::DecryptBase64String(std::string_view(d), std::string_view(k)));
      })
      .StaticFunction("DecryptToString", [](const std::string& d, const std::string& k) {
        return XXTEA::DecryptToString(ToBytes(d), std::string_view(k));
      })
      .StaticFunction("DecryptBase64StringToString", [](const std::string& d, const std::string& k) {
        return XXTEA::DecryptBase64StringToString(std::string_view(d), std::string_view(k));
      });
  lua::Class<FileTool>(s, "SolitaireSeed.FileTool")
      .StaticFunction("SaveFile", [](const std::string& p, const std::string& t) { FileTool::SaveFile(p, t); })
      .StaticFunction("ReadFile", &FileTool::ReadFile)
      .StaticFunction("CopyFile", &FileTool::CopyFile)
      .StaticFunction("DeleteFile", &FileTool::DeleteFile);
  lua::Class<MD5Tool>(s, "SolitaireSeed.MD5Tool")
      .StaticFunction("BuildFileMd5", &MD5Tool::BuildFileMd5)
      // nil in, nil out, as for a missing array or text.
      .StaticFunction("BuildBytesMd5", [](std::optional<std::string> b) -> std::optional<std::string> {
        // The test comes before ToBytes, which needs a text: nil gives nil back, while "" is a
        // real value and is hashed.
        if (!b) return std::nullopt;
        return MD5Tool::BuildBytesMd5(ToBytes(*b));
      })
      .StaticFunction("GetStringMd5", [](std::optional<std::string> t) -> std::optional<std::string> {
        if (!t) return std::nullopt;
        return MD5Tool::GetStringMd5(*t);
      })
      .StaticFunction("FormatMD5", [](const std::string& b) { return MD5Tool::FormatMD5(ToBytes(b)); });
  // Compress and Decompress require a string and work on raw bytes. CompressString and
  // DecompressString also take nil and treat it as "", unlike BuildBytesMd5 and GetStringMd5
  // above, which answer nil with nil.
  lua::Class<GZip>(s, "SolitaireSeed.GZip")
      .StaticFunction("Compress", [](const std::string& b) { return Str(GZip::Compress(ToBytes(b))); })
      .StaticFunction("Decompress", [](const std::string& b) { return Str(GZip::Decompress(ToBytes(b))); })
      .StaticFunction("CompressString", [](std::optional<std::string> t) { return GZip::CompressString(t.value_or("")); })
      .StaticFunction("DecompressString",
                      [](std::optional<std::string> t) { return GZip::DecompressString(t.value_or("")); });
  lua::Class<TimeTool>(s, "SolitaireSeed.TimeTool")
      .StaticFunction("GetCurrentLocalTimestamp", &TimeTool::GetCurrentLocalTimestamp)
      .StaticFunction("IsToday", &TimeTool::IsToday);
}

}  // namespace

// RegisterSeedsLua runs this half before the facade, whose signatures use the enums and
// SeedConfigItem bound here. A new group of bindings needs its own call in this list to reach the
// scripts.
void RegisterSeedsModelLua(lua::State& state) {
  RegisterCards(state);
  RegisterRandom(state);
  RegisterConfig(state);
  RegisterDifficulty(state);
  RegisterUtil(state);
}

}  // namespace SolitaireSeed
