// The edit profile singleton: lifetime, the modify flag and its callback, the
// project path, and the two object slots, with a small scene object of our own
// that counts its living instances.
#include "kestrune/editing/editprofile.h"

#include "kestrune/scene/sceneobject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts its living instances in s_live, so tests can prove that the profile's slots delete their
// copies. Its kind is what GetObjectType returns, which lets a test choose which kinds the profile
// copies.
class CountedObject : public SSceneObject {
public:
    explicit CountedObject(int kind = 1, int payload = 0) : m_kind(kind), m_payload(payload) { ++s_live; }
    ~CountedObject() override { --s_live; }
    CountedObject(const CountedObject&) = delete;
    // Copy construction is deleted but assignment is kept. CloneSceneObject builds a default
    // object and assigns into it, so kind and payload are copied.
    CountedObject& operator=(const CountedObject&) = default;

    int GetObjectType() const override { return m_kind; }
    std::unique_ptr<SSceneObject> CloneSceneObject() const override
    {
        auto copy = std::make_unique<CountedObject>();
        *copy = *this;
        return copy;
    }

    int m_kind;
    int m_payload;
    static int s_live;
};
int CountedObject::s_live = 0;

// Returns -1 for a null object or one that is not a CountedObject.
int PayloadOf(SSceneObject* object)
{
    auto* counted = dynamic_cast<CountedObject*>(object);
    return counted ? counted->m_payload : -1;
}

// Every value the modify callback receives, in order.
std::vector<bool> g_calls;
void Record(bool value)
{
    g_calls.push_back(value);
}

class EditProfileTest : public ::testing::Test {
protected:
    // Destroying the profile in both SetUp and TearDown gives each test a fresh singleton.
    // TearDown checks that no copy outlived it.
    void SetUp() override
    {
        EditProfile::StaticDestroy();
        g_calls.clear();
    }
    void TearDown() override
    {
        EditProfile::StaticDestroy();
        EXPECT_EQ(CountedObject::s_live, 0);
    }
};

// GetInstance creates the instance lazily. StaticCreate while one exists keeps the same object,
// and after StaticDestroy the next GetInstance builds a fresh one with no flag and no path.
TEST_F(EditProfileTest, GetInstanceCreatesAnEmptyProfile)
{
    EXPECT_EQ(EditProfile::m_pInstance, nullptr);
    EditProfile* profile = EditProfile::GetInstance();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(EditProfile::m_pInstance, profile);
    EXPECT_FALSE(profile->GetModifyFlag());
    EXPECT_TRUE(profile->GetCurEditProject().isEmpty());
    EXPECT_EQ(profile->GetCopyObject(), nullptr);
    EXPECT_FALSE(profile->IsCopyObjectValid());
    EXPECT_EQ(profile->GetEditStoreTempObject(), nullptr);
    ASSERT_NE(profile->GetUndoManager(), nullptr);
    EXPECT_EQ(profile->GetUndoManager(), EditProfile::GetInstance()->GetUndoManager());

    EditProfile::StaticCreate();
    EXPECT_EQ(EditProfile::GetInstance(), profile);

    profile->SetModifyFlag(true);
    profile->SetCurEditProject(QStringLiteral("/tmp/album.xml"));
    EXPECT_EQ(profile->GetCurEditProject(), QStringLiteral("/tmp/album.xml"));
    EditProfile::StaticDestroy();
    EXPECT_EQ(EditProfile::m_pInstance, nullptr);
    EditProfile::StaticDestroy();  // twice is harmless
    // A new, empty instance after destruction.
    EXPECT_FALSE(EditProfile::GetInstance()->GetModifyFlag());
    EXPECT_TRUE(EditProfile::GetInstance()->GetCurEditProject().isEmpty());
}

// The callback hears every set, including a repeated true. Once the callback is set to null the
// flag still changes, but nothing is called.
TEST_F(EditProfileTest, TheCallbackHearsEverySet)
{
    EditProfile* profile = EditProfile::GetInstance();
    profile->SetModifyFlag(true);  // no callback yet
    profile->SetMofifyFunc(&Record);
    profile->SetModifyFlag(true);
    profile->SetModifyFlag(true);
    profile->SetModifyFlag(false);
    EXPECT_EQ(g_calls, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(profile->GetModifyFlag());
    profile->SetMofifyFunc(nullptr);
    profile->SetModifyFlag(true);
    EXPECT_EQ(g_calls.size(), 3u);
    EXPECT_TRUE(profile->GetModifyFlag());
}

// The slot holds a clone at a different address. Three instances live: the two locals and one
// copy. The second copy replaces the first and deletes it, so the count stays at 3.
TEST_F(EditProfileTest, CopyKeepsOnlyTheLastCopy)
{
    EditProfile* profile = EditProfile::GetInstance();
    CountedObject first(1, 11), second(2, 22);
    profile->CopySceneObject(&first);
    EXPECT_TRUE(profile->IsCopyObjectValid());
    ASSERT_NE(profile->GetCopyObject(), nullptr);
    EXPECT_NE(profile->GetCopyObject(), &first);
    EXPECT_EQ(PayloadOf(profile->GetCopyObject()), 11);
    EXPECT_EQ(CountedObject::s_live, 3);

    profile->CopySceneObject(&second);
    EXPECT_TRUE(profile->IsCopyObjectValid());
    EXPECT_EQ(PayloadOf(profile->GetCopyObject()), 22);
    EXPECT_EQ(profile->GetCopyObject()->GetObjectType(), 2);
    EXPECT_EQ(CountedObject::s_live, 3);  // the first copy is gone
    // The copy is detached: changing the source leaves it.
    second.m_payload = 99;
    EXPECT_EQ(PayloadOf(profile->GetCopyObject()), 22);
}

// Four instances live: source, temp and one copy in each slot. The copy of a slot's own object
// survives, so it was cloned before the old one was deleted.
TEST_F(EditProfileTest, ASlotsOwnObjectCanBeCopiedIntoIt)
{
    // The copy is made before the old one goes: the argument may be that old one.
    EditProfile* profile = EditProfile::GetInstance();
    CountedObject source(2, 42), temp(0, 7);
    profile->CopySceneObject(&source);
    profile->CopySceneObject(profile->GetCopyObject());
    ASSERT_NE(profile->GetCopyObject(), nullptr);
    EXPECT_EQ(PayloadOf(profile->GetCopyObject()), 42);
    EXPECT_EQ(profile->GetCopyObject()->GetObjectType(), 2);

    profile->CopyEditStoreTempObject(&temp);
    profile->CopyEditStoreTempObject(profile->GetEditStoreTempObject());
    ASSERT_NE(profile->GetEditStoreTempObject(), nullptr);
    EXPECT_EQ(PayloadOf(profile->GetEditStoreTempObject()), 7);
    EXPECT_EQ(CountedObject::s_live, 4);
}

// Kinds 0, 1 and 2 are copied. Any other kind leaves the slot null, even though it held a kind 1
// copy just before, while IsCopyObjectValid still reports true.
TEST_F(EditProfileTest, KindsWithoutAClassLeaveTheSlotEmpty)
{
    struct Case {
        int kind;
        bool copied;
    };
    const Case cases[] = {{0, true}, {1, true}, {2, true}, {-1, false}, {3, false}, {7, false}};
    for (const Case& c : cases) {
        EditProfile::StaticDestroy();
        EditProfile* profile = EditProfile::GetInstance();
        CountedObject known(1, 5);
        profile->CopySceneObject(&known);
        CountedObject object(c.kind, 6);
        profile->CopySceneObject(&object);
        EXPECT_TRUE(profile->IsCopyObjectValid()) << c.kind;
        EXPECT_EQ(profile->GetCopyObject() != nullptr, c.copied) << c.kind;
        if (c.copied) {
            EXPECT_EQ(PayloadOf(profile->GetCopyObject()), 6);
        }
        profile->CopyEditStoreTempObject(&object);
        EXPECT_EQ(profile->GetEditStoreTempObject() != nullptr, c.copied) << c.kind;
    }
    // The base object itself is of no kind.
    SSceneObject base;
    EXPECT_EQ(base.GetObjectType(), -1);
    EXPECT_EQ(base.CheckPhotoType(), nullptr);
    EXPECT_EQ(base.CheckTextType(), nullptr);
    EXPECT_EQ(base.CheckClipartType(), nullptr);
    EXPECT_EQ(base.CloneSceneObject()->GetObjectType(), -1);
    EditProfile::GetInstance()->CopySceneObject(&base);
    EXPECT_EQ(EditProfile::GetInstance()->GetCopyObject(), nullptr);
}

// A null argument neither sets the valid flag nor clears an existing copy, in either slot.
TEST_F(EditProfileTest, ANullObjectIsIgnored)
{
    EditProfile* profile = EditProfile::GetInstance();
    profile->CopySceneObject(nullptr);
    EXPECT_FALSE(profile->IsCopyObjectValid());
    CountedObject object(0, 3);
    profile->CopySceneObject(&object);
    profile->CopySceneObject(nullptr);
    EXPECT_EQ(PayloadOf(profile->GetCopyObject()), 3);
    profile->CopyEditStoreTempObject(&object);
    profile->CopyEditStoreTempObject(nullptr);
    EXPECT_EQ(PayloadOf(profile->GetEditStoreTempObject()), 3);
}

// After the scope only the slot's copy of b is alive, so the count is 1 until the release.
TEST_F(EditProfileTest, TheTemporarySlot)
{
    EditProfile* profile = EditProfile::GetInstance();
    profile->ReleaseEditStoreTempObject();  // empty: nothing happens
    EXPECT_EQ(profile->GetEditStoreTempObject(), nullptr);
    {
        CountedObject a(1, 1), b(1, 2);
        profile->CopyEditStoreTempObject(&a);
        profile->CopyEditStoreTempObject(&b);
        EXPECT_EQ(PayloadOf(profile->GetEditStoreTempObject()), 2);
        EXPECT_FALSE(profile->IsCopyObjectValid());  // only the clipboard slot has a flag
        EXPECT_EQ(profile->GetCopyObject(), nullptr);
    }
    EXPECT_EQ(CountedObject::s_live, 1);
    profile->ReleaseEditStoreTempObject();
    EXPECT_EQ(profile->GetEditStoreTempObject(), nullptr);
    EXPECT_EQ(CountedObject::s_live, 0);
}

// StaticDestroy deletes the copies in both slots. The new instance's undo manager starts empty,
// and clearing it or ending a load with null leaves both levels at 0.
TEST_F(EditProfileTest, DestructionDeletesBothSlotsAndClearsTheHistory)
{
    {
        CountedObject a(0, 1), b(2, 2);
        EditProfile::GetInstance()->CopySceneObject(&a);
        EditProfile::GetInstance()->CopyEditStoreTempObject(&b);
    }
    EXPECT_EQ(CountedObject::s_live, 2);
    EditProfile::StaticDestroy();
    EXPECT_EQ(CountedObject::s_live, 0);
    UndoRedoManager* undo = EditProfile::GetInstance()->GetUndoManager();
    undo->ClearAllUndoInst();
    undo->OnPhotoLoadResourceEnd(nullptr);
    EXPECT_EQ(undo->GetCurUndoLevel(), 0);
    EXPECT_EQ(undo->GetMaxUndoLevel(), 0);
}

} // namespace
