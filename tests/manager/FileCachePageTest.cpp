// The "File Cache" page on the machine's real template keys: which role and sizes load, the role
// choices and "Automatic", and what Apply writes (the selection, and sizes only into "Pelmora").
#include "SystemPages.h"

#include "win32/Registry.h"

#include <QPushButton>

#include <functional>
#include <map>

using namespace manager_test;

namespace {

// Counts the writes of each value name, passing them all on.
class CountingRegistry : public FailingRegistry {
  public:
    // The name handed to the base plays no part in the counted writes, because setValue below
    // passes them straight to the inner store.
    explicit CountingRegistry(platform::RegistryStore& inner) : FailingRegistry(inner, "") {}
    // Counts before forwarding, so a write that fails in the inner store is counted as well. The
    // inner store's result is returned unchanged.
    LONG setValue(KeyId key, std::string_view name, DWORD type, const BYTE* data, std::size_t size) override
    {
        ++writes[std::string(name)];
        return inner()->setValue(key, name, type, data, size);
    }
    // Keyed by value name alone, so writes of the same name under different keys add up.
    std::map<std::string, int> writes;
};

// The tests prepare the selection and the template keys first and then open the form, which reads
// them in its load. A template is a subkey of FS Templates, and the selection is a value of FS
// Templates itself that holds the subkey's name.
class FileCachePageTest : public SystemPagesTest {
  protected:
    // Only builds the path and touches nothing, so it can also be used to check that a key does
    // not exist.
    static std::string templateKey(const char* name) { return std::string(kTemplates) + "\\" + name; }
    // Stores exactly these bytes under any type number, so tests can set up values of the wrong
    // type or length. The ASSERT leaves only this helper: the failure is recorded, but the calling
    // test goes on.
    static void putRaw(const std::string& key, const char* name, DWORD type, std::vector<BYTE> data)
    {
        MachineKey k(key);
        ASSERT_EQ(RegSetValueExA(k.reg.CurrentKey(), name, 0, type, data.data(), static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }
    static void removeDefault() { MachineKey(kTemplates).reg.DeleteValue(""); }
    // The stored type of a value (the system reads the template names as plain strings only).
    static DWORD typeOf(const std::string& key, const char* name)
    {
        MachineKey k(key);
        DWORD type = 0;
        EXPECT_EQ(RegQueryValueExA(k.reg.CurrentKey(), name, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
        return type;
    }
};

TEST_F(FileCachePageTest, TheSelectedTemplateLoadsWithItsSizes)
{
    // One position is 512 for the name size and 8 for the path size. The label, the held size and
    // the position are checked separately because they can all differ: Server's 2729 is shown as
    // read, gives position 5, and is held as 5 x 512 = 2560.
    struct Case {
        const char* what;
        // Runs after the templates have been reset and before the form is opened.
        std::function<void()> setUp;
        int namePos, pathPos;
        const char *nameLabel, *pathLabel;
        int nameHeld, pathHeld;
        int item;
    };
    // Sizes are read from binary data of up to four bytes, low byte first: 0x10, 0x04 is 0x0410 =
    // 1040, which gives position 2 and a held 1024. DWORD values, text and five bytes of binary
    // data load as 0. A size too small to move its slider is held as read, such as Mobile's 337.
    const Case cases[] = {
        {"a fresh machine: Desktop", [] {}, 1, 4, "677", "32", 677, 32, 1},
        {"Desktop shows its fixed sizes whatever its key holds",
         [] {
             putSize(templateKey("Desktop"), "NameCache", 5000);
             putSize(templateKey("Desktop"), "PathCache", 100);
         },
         1, 4, "677", "32", 677, 32, 1},
        {"Server: positions rounded down, labels as read", [] { selectTemplate("Server"); }, 5, 8, "2729", "64",
         2560, 64, 3},
        {"Mobile: the name slider does not move", [] { selectTemplate("Mobile"); }, 0, 2, "337", "16", 337, 16, 2},
        {"a name differing in case is no role", [] { selectTemplate("server"); }, 5, 8, "2729", "64", 2560, 64, 0},
        {"no selection: the sizes of FS Templates itself",
         [] {
             removeDefault();
             putSize(kTemplates, "NameCache", 1024);
         },
         2, 0, "1024", "0", 1024, 0, 0},
        {"a missing template: looked for in FS Templates",
         [] {
             selectTemplate("Gone");
             putSize(kTemplates, "PathCache", 24);
         },
         0, 3, "0", "24", 0, 24, 0},
        {"no selection at all", [] { removeDefault(); }, 0, 0, "0", "0", 0, 0, 0},
        {"wrong types and sizes load as 0",
         [] {
             // The DWORD holds a usable number and the binary value starts with a usable byte, so
             // the zeros expected here come from the type and the length, not from the content.
             selectTemplate("Pelmora");
             MachineKey(templateKey("Pelmora")).reg.WriteInteger("NameCache", 1024);
             putRaw(templateKey("Pelmora"), "PathCache", REG_BINARY, {64, 0, 0, 0, 0});
         },
         0, 0, "0", "0", 0, 0, 0},
        {"text loads as 0",
         [] {
             selectTemplate("Pelmora");
             MachineKey(templateKey("Pelmora")).reg.WriteString("NameCache", "2048");
             putRaw(templateKey("Pelmora"), "PathCache", REG_DWORD, {64, 0, 0, 0});
         },
         0, 0, "0", "0", 0, 0, 0},
        {"short binary data fills the low-order bytes; an unknown type is read as binary",
         [] {
             selectTemplate("Pelmora");
             putRaw(templateKey("Pelmora"), "NameCache", REG_BINARY, {0x10, 0x04});
             putRaw(templateKey("Pelmora"), "PathCache", 0x1234, {40});
         },
         2, 5, "1040", "40", 1024, 40, 0},
        {"sizes no slider can show",
         [] {
             selectTemplate("Pelmora");
             // Read as a signed number this is -1, which leaves the slider at 0 and so stays held.
             // The 70000 below goes to the slider's end, 16 x 8 = 128, and is held as 128, though
             // its label still shows 70000.
             putSize(templateKey("Pelmora"), "NameCache", 0xFFFFFFFF);
             putSize(templateKey("Pelmora"), "PathCache", 70000);
         },
         0, 16, "-1", "70000", -1, 128, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Back to the fresh machine's templates.
            for (const char* name : {"Pelmora", "Gone"})
                RegDeleteKeyA(MachineKey(kTemplates).reg.CurrentKey(), name);
            // Sizes left on FS Templates itself would leak into later rows, since the load falls
            // back to them. The row for a missing template expects a name size of 0 and would find
            // the 1024 of the row before it.
            MachineKey k(kTemplates);
            k.reg.DeleteValue("NameCache");
            k.reg.DeleteValue("PathCache");
            selectTemplate("Desktop");
            putSize(templateKey("Desktop"), "NameCache", 677);
            putSize(templateKey("Desktop"), "PathCache", 32);
        }
        c.setUp();
        auto form = open();
        EXPECT_EQ(form->RxSlider6->Value(), c.namePos);
        EXPECT_EQ(form->RxSlider7->Value(), c.pathPos);
        EXPECT_EQ(form->Label4->Caption(), c.nameLabel);
        EXPECT_EQ(form->Label5->Caption(), c.pathLabel);
        EXPECT_EQ(form->NameCache, c.nameHeld);
        EXPECT_EQ(form->PathCache, c.pathHeld);
        EXPECT_EQ(form->ComboBox2->ItemIndex(), c.item);
        EXPECT_FALSE(form->Button2->Enabled());
        EXPECT_FALSE(form->RestartNeeded);
    }
}

TEST_F(FileCachePageTest, LoadingCreatesNoKey)
{
    selectTemplate("Gone");
    auto form = open();
    // The load looks for the selected template and falls back when it is absent, so it has to open
    // keys without creating them.
    EXPECT_FALSE(keyExists(templateKey("Gone")));
    EXPECT_FALSE(keyExists(templateKey("Pelmora")));
}

TEST_F(FileCachePageTest, UserDefinedSavesTheHeldSizesIntoTheOwnTemplate)
{
    selectTemplate("Server");
    auto form = open();
    choose(*form, "ComboBox2", 0);
    // The label showed the stored 2729 after the load. Choosing "User Defined" makes it show the
    // held size, which is the one Apply will save.
    EXPECT_EQ(form->Label4->Caption(), "2560");
    EXPECT_EQ(form->Label5->Caption(), "64");
    EXPECT_TRUE(form->Button2->Enabled());
    EXPECT_TRUE(form->RestartNeeded);
    form->Button2->Click();
    EXPECT_EQ(machineText(kTemplates, ""), "Pelmora");
    EXPECT_EQ(machineText(templateKey("Pelmora"), ""), "Pelmora Settings");
    EXPECT_EQ(typeOf(kTemplates, ""), DWORD(REG_SZ));
    EXPECT_EQ(typeOf(templateKey("Pelmora"), ""), DWORD(REG_SZ));
    EXPECT_EQ(size(templateKey("Pelmora"), "NameCache"), 2560);
    EXPECT_EQ(size(templateKey("Pelmora"), "PathCache"), 64);
    EXPECT_EQ(size(templateKey("Server"), "NameCache"), 2729) << "a role's template is never written";
    // The reload shows the own template.
    EXPECT_EQ(form->ComboBox2->ItemIndex(), 0);
    // 2560 is an exact multiple of 512, so stored size, label and slider agree after the reload.
    EXPECT_EQ(form->Label4->Caption(), "2560");
    EXPECT_EQ(form->RxSlider6->Value(), 5);
}

TEST_F(FileCachePageTest, ANamedRoleIsOnlySelected)
{
    auto form = open();
    choose(*form, "ComboBox2", 3);
    form->Button2->Click();
    EXPECT_EQ(machineText(kTemplates, ""), "Server");
    EXPECT_EQ(typeOf(kTemplates, ""), DWORD(REG_SZ));
    // For a named role Apply writes the selection only, so neither the own template nor any sizes
    // appear in the registry.
    EXPECT_FALSE(keyExists(templateKey("Pelmora")));
    EXPECT_EQ(size(templateKey("Server"), "NameCache"), 2729);
    EXPECT_EQ(size(templateKey("Desktop"), "NameCache"), 677);
}

TEST_F(FileCachePageTest, EachRoleChoiceSetsItsSizesOverTheSliders)
{
    struct Case {
        int item;
        int namePos, pathPos, name, path;
        const char* role;
    };
    const Case cases[] = {
        {1, 1, 4, 677, 32, "Desktop"},
        {2, 0, 2, 337, 16, "Mobile"},
        {3, 5, 8, 2729, 64, "Server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        // Needed in every round, because the Apply at the end of the previous one selected
        // "Pelmora".
        removeDefault(); // User Defined, 0 and 0
        auto form = open();
        choose(*form, "ComboBox2", c.item);
        // A slider can only yield multiples, so the role's exact sizes must be set after the
        // sliders have moved. Server's slider at position 5 gives 2560, and the role then puts
        // 2729 in its place.
        EXPECT_EQ(form->RxSlider6->Value(), c.namePos);
        EXPECT_EQ(form->RxSlider7->Value(), c.pathPos);
        EXPECT_EQ(form->NameCache, c.name);
        EXPECT_EQ(form->PathCache, c.path);
        EXPECT_EQ(form->Label4->Caption(), std::to_string(c.name));
        EXPECT_EQ(form->Label5->Caption(), std::to_string(c.path));
        EXPECT_EQ(form->FsRole, c.role);
        EXPECT_EQ(form->ComboBox2->ItemIndex(), c.item);
        EXPECT_TRUE(form->Button2->Enabled());
        EXPECT_TRUE(form->RestartNeeded);

        // And then "User Defined" keeps the role's sizes for the own template.
        choose(*form, "ComboBox2", 0);
        EXPECT_EQ(form->FsRole, "Pelmora");
        form->Button2->Click();
        // The exact role size is saved here, 2729 for Server. That differs from a Server template
        // that was loaded, whose held size is already rounded to 2560.
        EXPECT_EQ(size(templateKey("Pelmora"), "NameCache"), c.name);
        EXPECT_EQ(size(templateKey("Pelmora"), "PathCache"), c.path);
    }
}

TEST_F(FileCachePageTest, AMovedSliderSavesTheOwnTemplateAndLoadsAgainAsUserDefined)
{
    auto form = open(); // Desktop
    form->Button2->SetEnabled(false);
    // Position 9 gives 9 x 8 = 72. Only the moved slider's size is recomputed, so the name size
    // stays at 677 and is not rounded to 512.
    form->RxSlider7->SetValue(9);
    EXPECT_EQ(form->Label5->Caption(), "72");
    EXPECT_EQ(form->Label4->Caption(), "677");
    EXPECT_EQ(form->ComboBox2->ItemIndex(), 0);
    EXPECT_EQ(form->FsRole, "Desktop") << "the role name waits for the save";
    EXPECT_TRUE(form->Button2->Enabled());
    EXPECT_TRUE(form->RestartNeeded);
    form->Button2->Click();
    EXPECT_EQ(machineText(kTemplates, ""), "Pelmora");
    EXPECT_EQ(size(templateKey("Pelmora"), "NameCache"), 677);
    EXPECT_EQ(size(templateKey("Pelmora"), "PathCache"), 72);
    EXPECT_EQ(form->ComboBox2->ItemIndex(), 0);
    EXPECT_EQ(form->Label4->Caption(), "677");
    EXPECT_EQ(form->Label5->Caption(), "72");
}

TEST_F(FileCachePageTest, WithoutASelectionAnyApplySelectsTheOwnTemplate)
{
    // With no selection the list stands at "User Defined", so an Apply for any reason saves the
    // own template. Zero sizes are written as zeros here, unlike the disk cache keys, which are
    // removed at 0.
    removeDefault();
    auto form = open();
    form->CheckBox5->SetChecked(true); // a change on another page
    form->Button2->Click();
    EXPECT_EQ(machineText(kTemplates, ""), "Pelmora");
    EXPECT_EQ(machineText(templateKey("Pelmora"), ""), "Pelmora Settings");
    EXPECT_EQ(size(templateKey("Pelmora"), "NameCache"), 0);
    EXPECT_EQ(size(templateKey("Pelmora"), "PathCache"), 0);
}

TEST_F(FileCachePageTest, SizesNoSliderCanShowAreStoredBackByteForByte)
{
    selectTemplate("Pelmora");
    // A slider that does not move leaves the held size alone, so the value goes back unchanged.
    // The path size below is positive and too large, so its slider runs to the end and the held
    // size becomes 128.
    putSize(templateKey("Pelmora"), "NameCache", 0x80123456); // negative: the slider stays at 0
    putSize(templateKey("Pelmora"), "PathCache", 0x12345678);
    auto form = open();
    EXPECT_EQ(form->RxSlider6->Value(), 0);
    EXPECT_EQ(form->RxSlider7->Value(), 16);
    form->Button2->Click();
    EXPECT_EQ(size(templateKey("Pelmora"), "NameCache"), static_cast<std::int32_t>(0x80123456));
    EXPECT_EQ(size(templateKey("Pelmora"), "PathCache"), 128) << "the slider moved: its multiple";
}

TEST_F(FileCachePageTest, TheOwnTemplatesNameIsWrittenOnlyWhenItDiffers)
{
    selectTemplate("Pelmora");
    MachineKey(templateKey("Pelmora")).reg.WriteString("", "pelmora settings");
    auto form = open();
    // Put in place after the load and the test's own writes, so the counts hold only what Apply
    // writes.
    CountingRegistry counting(*machine.machine().registry);
    machine.machine().registry = &counting;
    form->Button2->Click();
    EXPECT_EQ(counting.writes[""], 2) << "the selection, and the name that differed in case";
    counting.writes.clear();
    form->CheckBox5->SetChecked(true);
    // The first Apply corrected the spelling of the name, so this time it matches and only the
    // selection is written.
    form->Button2->Click();
    // Restores the real store before the registry is read below and before counting is destroyed.
    machine.machine().registry = counting.inner();
    EXPECT_EQ(counting.writes[""], 1) << "the selection alone";
    EXPECT_EQ(machineText(templateKey("Pelmora"), ""), "Pelmora Settings");
}

TEST_F(FileCachePageTest, AutomaticChoosesByTheMachinesMemoryAndAlwaysMarksAChange)
{
    struct Case {
        WORD ramMb;
        int item;
        const char *name, *path;
    };
    // The two rows are the sides of the limit: up to 63 MB gives Desktop, 64 MB gives Server.
    for (const Case& c : {Case{63, 1, "677", "32"}, Case{64, 3, "2729", "64"}}) {
        SCOPED_TRACE(c.ramMb);
        setMemory(c.ramMb, 16);
        auto form = open(); // Desktop: at 63 MB no slider moves
        widget<QPushButton>(*form, "Button6")->click();
        EXPECT_EQ(form->ComboBox2->ItemIndex(), c.item);
        EXPECT_EQ(form->Label4->Caption(), c.name);
        EXPECT_EQ(form->Label5->Caption(), c.path);
        // At 63 MB the form already shows Desktop and nothing moves, yet the change is marked. On
        // the disk cache page the same situation marks nothing.
        EXPECT_TRUE(form->Button2->Enabled());
        EXPECT_TRUE(form->RestartNeeded);
    }
}

TEST_F(FileCachePageTest, AMissingTemplatesKeyStopsTheSave)
{
    // Opened while the keys still exist, so the load succeeds and only the save meets the missing
    // key.
    auto form = open();
    // The subkeys go first, because RegDeleteKeyA is not meant to remove a key that still has
    // subkeys.
    for (const char* name : {"Desktop", "Mobile", "Server"})
        RegDeleteKeyA(MachineKey(kTemplates).reg.CurrentKey(), name);
    {
        MachineKey parent("Software\\Microsoft\\Windows\\CurrentVersion");
        ASSERT_EQ(RegDeleteKeyA(parent.reg.CurrentKey(), "FS Templates"), ERROR_SUCCESS);
    }
    // Gives the save a chunk size of 512 to write, so its absence below shows that the save
    // stopped at the registry. The move also enables Button2; a Qt click on a disabled button does
    // nothing.
    form->RxSlider5->SetValue(16);
    widget<QPushButton>(*form, "Button2")->click();
    EXPECT_EQ(machine.dialogs.errors(), std::vector<std::string>{"Failed to set data for ''"});
    EXPECT_FALSE(keyExists(kTemplates));
    EXPECT_EQ(ini("vcache", "CHUNKSIZE"), std::nullopt) << "nothing after it";
    EXPECT_FALSE(exists("Update"));
}

} // namespace
