// Where the system pages' values go in the window's load and save: first of all, tweaks, then the
// file-system template, then the disk cache, and only then the program's own settings. Seen in the
// relay trace of the registry and INI calls that one Apply makes.
#include "SystemPages.h"

#include "win32/Trace.h"

#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>

using namespace manager_test;

namespace {

// The value and key names of the registry and INI calls in a relay trace, as "call name" in order.
class CallTrace {
  public:
    CallTrace() : m_path(std::filesystem::temp_directory_path() / ("pelmora-order-" + std::to_string(::getpid())))
    {
        std::filesystem::remove(m_path);
        ::setenv("PELMORA_TRACE", m_path.c_str(), 1);
        platform::trace::configure();
    }
    ~CallTrace()
    {
        stop();
        std::filesystem::remove(m_path);
    }
    void stop()
    {
        ::unsetenv("PELMORA_TRACE");
        platform::trace::configure();
    }
    std::vector<std::string> calls() const
    {
        static const std::regex reg(
            R"re(^(RegQueryValueExA|RegSetValueExA|RegDeleteValueA)\([^,]*, "((?:[^"\\]|\\.)*)")re");
        static const std::regex ini(
            R"re(^(GetPrivateProfileStringA|WritePrivateProfileStringA)\("[^"]*", "([^"]*)", (NULL|")?)re");
        std::vector<std::string> out;
        std::ifstream in(m_path);
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_search(line, m, reg)) {
                out.push_back(m[1].str() + " " + m[2].str());
            } else if (std::regex_search(line, m, ini)) {
                const bool removal = m[1] == "WritePrivateProfileStringA" && m[3] == "NULL";
                out.push_back((removal ? std::string("RemoveProfileKey") : m[1].str()) + " " + m[2].str());
            }
        }
        return out;
    }

  private:
    std::filesystem::path m_path;
};

// Whether `wanted` appears in `calls` in this order (other calls between them allowed).
bool inOrder(const std::vector<std::string>& calls, const std::vector<std::string>& wanted)
{
    auto at = calls.begin();
    for (const std::string& w : wanted) {
        at = std::find(at, calls.end(), w);
        if (at == calls.end())
            return false;
        ++at;
    }
    return true;
}

TEST_F(SystemPagesTest, TheSystemsValuesAreSavedAndLoadedFirstInTheWindowsOrder)
{
    auto form = open();
    form->CheckBox8->SetChecked(true);
    choose(*form, "ComboBox1", 6); // Low Memory System: the minimum's key goes
    std::vector<std::string> calls;
    {
        CallTrace trace;
        widget<QPushButton>(*form, "Button2")->click();
        trace.stop();
        calls = trace.calls();
    }

    // The save: every write up to the autostart entry, exactly.
    std::vector<std::string> writes;
    for (const std::string& c : calls)
        if (c.rfind("RegSetValueExA", 0) == 0 || c.rfind("RegDeleteValueA", 0) == 0 ||
            c.rfind("WritePrivateProfileStringA", 0) == 0 || c.rfind("RemoveProfileKey", 0) == 0)
            writes.push_back(c);
    const std::vector<std::string> saved = {
        "RegSetValueExA ContigFileAllocSize",
        "RemoveProfileKey PageBuffers",
        "WritePrivateProfileStringA ConservativeSwapfileUsage",
        "RegSetValueExA ", // the selected template
        "RemoveProfileKey MinFileCache",
        "WritePrivateProfileStringA MaxFileCache",
        "WritePrivateProfileStringA CHUNKSIZE",
        "RegSetValueExA Pelmora", // the autostart entry
        "RegSetValueExA Disable_CPU_Detect",
    };
    ASSERT_GE(writes.size(), saved.size());
    EXPECT_EQ(std::vector<std::string>(writes.begin(), writes.begin() + saved.size()), saved);

    // The reload: the system's values before the program's settings, the disk cache's texts last.
    EXPECT_TRUE(inOrder(calls, {"RegSetValueExA Update"})) << "the reload ran";
    const auto reload = std::find(calls.begin(), calls.end(), "RegSetValueExA Disable_CPU_Detect");
    const std::vector<std::string> afterSave(reload, calls.end());
    EXPECT_TRUE(
        inOrder(afterSave, {"RegQueryValueExA ContigFileAllocSize", "GetPrivateProfileStringA PageBuffers",
                            "GetPrivateProfileStringA ConservativeSwapfileUsage", "RegQueryValueExA NameCache",
                            "RegQueryValueExA PathCache", "GetPrivateProfileStringA MinFileCache",
                            "GetPrivateProfileStringA MaxFileCache", "GetPrivateProfileStringA CHUNKSIZE",
                            "RegQueryValueExA Disable_CPU_detect", "RegSetValueExA Update"}))
        << testing::PrintToString(afterSave);
}

// The disk cache's sliders are set after the program's settings are read and the autostart box is
// ticked, and before the first page's sliders: a slider's change there cannot be mistaken for a load.
TEST_F(SystemPagesTest, TheDiskCacheSlidersAreSetBetweenTheAutostartBoxAndTheFirstPage)
{
    putIni("vcache", "MinFileCache", "3000");
    auto form = open();
    std::vector<std::string> seen;
    form->RxSlider3->OnChange = [&](vcl::TComponent*) { seen.push_back("RxSlider3"); };
    form->RxSlider1->OnChange = [&](vcl::TComponent*) { seen.push_back("RxSlider1"); };
    form->CheckBox2->OnClick = [&](vcl::TComponent*) { seen.push_back("CheckBox2"); };
    form->CheckBox2->SetChecked(false);
    form->RxSlider3->SetValue(0);
    form->RxSlider1->SetValue(0);
    seen.clear();
    form->ReadData();
    EXPECT_EQ(seen, (std::vector<std::string>{"CheckBox2", "RxSlider3", "RxSlider1"}));
}

} // namespace
