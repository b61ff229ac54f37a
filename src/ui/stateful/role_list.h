/*
 * Holds role names as X-macro lists: a list applies the macro passed as X to its names, and the
 * table at the end passes each kind with its list to K. roles.h walks that table to declare an
 * enumeration, a marker struct and name and value tables per kind, and role_utils.cpp walks it
 * again to fill its catalogue. The lists emit nothing until such a walk, so one edit here reaches
 * all the generated code at the next build. Ids depend on spelling alone: renaming a role changes
 * its id, while moving it changes only its index.
 */
#pragma once

// The one list of role names. Every member after Unknown gets RoleId of its name;
// a new role is added here and nowhere else. Order is the declaration order.

#define TIDEWIND_ANIMATOR_ROLES(X) \
    X(Heart)                       \
    X(Gift)                        \
    X(Player)                      \
    X(Item)                        \
    X(Element)

// RoleId feeds characters at even positions to one lane and those at odd positions to the other.
// For RV, (5381 * 33) ^ 82 for R gives 177655 and (5381 * 33) ^ 86 for V gives 177651; the first
// plus the second times 1566083941, wrapped to 32 bits, is 1281847254. RV in the inner component
// and state lists has the same number, so an id identifies a role only together with its kind.
#define TIDEWIND_BUTTON_ROLES(X) \
    X(Close)                     \
    X(Settings)                  \
    X(RV)                        \
    X(Next)                      \
    X(Play)                      \
    X(TryAgain)                  \
    X(Continue)                  \
    X(Swap)                      \
    X(Use)                       \
    X(Select)                    \
    X(CancelBooster)             \
    X(Restart)                   \
    X(Home)                      \
    X(PreviousLevel)             \
    X(NextLevel)                 \
    X(SheetReload)               \
    X(SlotBuy)                   \
    X(Claim)                     \
    X(Buy)                       \
    X(Toggle)                    \
    X(GiveUp)                    \
    X(Confirm)                   \
    X(Free)                      \
    X(Gold)                      \
    X(Refill)                    \
    X(Revive)                    \
    X(Cancel)                    \
    X(TimeScale)                 \
    X(Shop)                      \
    X(Restore)                   \
    X(Break)                     \
    X(Small)                     \
    X(Medium)                    \
    X(Big)                       \
    X(All)                       \
    X(Collect)                   \
    X(Privacy)                   \
    X(Terms)                     \
    X(Console)                   \
    X(Unlock)                    \
    X(Skip)                      \
    X(Open)                      \
    X(Activate)                  \
    X(Info)                      \
    X(Maybe)                     \
    X(Rate)                      \
    X(Seconds)                   \
    X(Minutes)                   \
    X(Days)                      \
    X(Hours)                     \
    X(Win)                       \
    X(Lose)                      \
    X(Debug)                     \
    X(Save)                      \
    X(Avatar)                    \
    X(Edit)                      \
    X(Send)                      \
    X(Support)                   \
    X(Join)                      \
    X(Chest)

// Each line but the last ends in a backslash, which makes the list one logical line. A member
// added after Claim needs a backslash put on Claim's line first, or the new X(...) falls outside
// the macro and does not compile. A // comment between members would swallow all the names after
// it, because lines are joined before comments are removed.
#define TIDEWIND_CONTAINER_ROLES(X) \
    X(Goal)                         \
    X(GoalComplete)                 \
    X(Mask)                         \
    X(Booster)                      \
    X(UIMask)                       \
    X(WorldMask)                    \
    X(Particle)                     \
    X(Score)                        \
    X(TotalScore)                   \
    X(Gem)                          \
    X(Great)                        \
    X(Gold)                         \
    X(Heart)                        \
    X(Product)                      \
    X(Bundle)                       \
    X(Event)                        \
    X(Item)                         \
    X(Point)                        \
    X(Right)                        \
    X(Left)                         \
    X(SpecialOffer)                 \
    X(Day)                          \
    X(Progress)                     \
    X(Normal)                       \
    X(First)                        \
    X(Last)                         \
    X(Lock)                         \
    X(Reward)                       \
    X(Avatar)                       \
    X(Player)                       \
    X(Collect)                      \
    X(Start)                        \
    X(Final)                        \
    X(Milestone)                    \
    X(Stage)                        \
    X(Items)                        \
    X(Claim)

// An empty list is valid but must stay defined, since the kind table names it. It expands to
// nothing, so DropdownRole has Unknown alone, its name table holds just "Unknown" and its value
// table just 0. The comma left behind Unknown in the enumeration is legal C++.
#define TIDEWIND_DROPDOWN_ROLES(X)
// Position here sets the index used by GetIndex, GetValue and GetOptions: Unknown is 0, Fill 1,
// Hand 2, Icon 3. A name inserted before Icon moves Icon to 4 and shifts those after it, but
// leaves their ids as they were. An id can therefore be kept across such an edit, and an index
// cannot.
#define TIDEWIND_IMAGE_ROLES(X) \
    X(Fill)                     \
    X(Hand)                     \
    X(Icon)                     \
    X(Mask)                     \
    X(Dark)                     \
    X(CenterLock)               \
    X(Gold)                     \
    X(Progress)                 \
    X(NextLevel)                \
    X(CurrentLevel)             \
    X(Outline)                  \
    X(Hex)                      \
    X(Checkmark)                \
    X(Shadow)                   \
    X(Feature)                  \
    X(FeatureDark)              \
    X(Background)               \
    X(Toggle)                   \
    X(Selection)                \
    X(Buy)                      \
    X(Badge)                    \
    X(Item)                     \
    X(Piggy)                    \
    X(Reward)                   \
    X(Area)                     \
    X(Free)                     \
    X(Paid)                     \
    X(Avatar)                   \
    X(Red)                      \
    X(NoAds)                    \
    X(Left)                     \
    X(Token)                    \
    X(Vignette)                 \
    X(HatOpen)                  \
    X(HatClose)                 \
    X(Chest)

// Ids must differ within this list. Near names such as Multiplier and Multipliers are no problem
// in themselves: the final s, at position 10, goes through the first lane once more. Should two
// names ever hash alike, the static_assert in roles.h stops the build and names the kind, and one
// of the two has to be renamed.
#define TIDEWIND_INNER_COMPONENT_ROLES(X) \
    X(HardLevel)                          \
    X(Feature)                            \
    X(FeatureLevel)                       \
    X(Booster)                            \
    X(SuperHardLevel)                     \
    X(Shop)                               \
    X(Home)                               \
    X(Offer)                              \
    X(Gift)                               \
    X(Gold)                               \
    X(Areas)                              \
    X(Ranking)                            \
    X(Teams)                              \
    X(Buy)                                \
    X(Free)                               \
    X(Paid)                               \
    X(OutOfSpace)                         \
    X(Continue)                           \
    X(Info)                               \
    X(Reason)                             \
    X(Debug)                              \
    X(WellDone)                           \
    X(GiveUp)                             \
    X(Rewarded)                           \
    X(CollectionBar)                      \
    X(Collect)                            \
    X(Claim)                              \
    X(Multiplier)                         \
    X(Multipliers)                        \
    X(Coin)                               \
    X(RV)                                 \
    X(Game)                               \
    X(Search)                             \
    X(Join)                               \
    X(Fail)                               \
    X(Win)                                \
    X(MainPlayer)                         \
    X(TreasureHunt)                       \
    X(Chest)                              \
    X(StreakTower)

// A name written twice in one list fails to compile, as the enumeration would declare the same
// member twice. Different names are compared by id, each pair once, in a constexpr loop, so the
// compile-time work grows with the square of the list's length. Names shared with other lists,
// such as Gold or Mask, are not compared across kinds and may repeat freely.
#define TIDEWIND_OBJECT_ROLES(X) \
    X(Music)                     \
    X(Sound)                     \
    X(Vibration)                 \
    X(Haptic)                    \
    X(Fade)                      \
    X(Panel)                     \
    X(Popup)                     \
    X(Mask)                      \
    X(LevelCompleted)            \
    X(Gold)                      \
    X(Confetti)                  \
    X(Fill)                      \
    X(Progress)                  \
    X(TopModels)                 \
    X(Root)                      \
    X(AllClear)                  \
    X(Combo)                     \
    X(AllClearScore)             \
    X(ProgressFill)              \
    X(Particle)                  \
    X(BoosterCancel)             \
    X(Gift)                      \
    X(GoldTarget)                \
    X(HardLevel)                 \
    X(Toggle)                    \
    X(Scale)                     \
    X(GiftBottom)                \
    X(GiftTop)                   \
    X(Life)                      \
    X(Sheet)                     \
    X(Animator)                  \
    X(UnlimitedLife)             \
    X(Full)                      \
    X(WordArt)                   \
    X(Reward)                    \
    X(Top)                       \
    X(Piggy)                     \
    X(Result)                    \
    X(Skeleton)                  \
    X(Notification)              \
    X(Page)                      \
    X(Scroll)                    \
    X(Item)                      \
    X(Seperator)                 \
    X(Lock)                      \
    X(Stars)                     \
    X(Background)                \
    X(Avatar)                    \
    X(Capacity)                  \
    X(Shuffle)                   \
    X(Undo)                      \
    X(Multiplier)                \
    X(Current)                   \
    X(Bar)                       \
    X(Multipliers)               \
    X(ParticleCar)               \
    X(ParticleRibbon)            \
    X(Quantity)                  \
    X(ParticleItem)              \
    X(Checkmark)                 \
    X(Stages)                    \
    X(Point)                     \
    X(EliminatePoints)           \
    X(Players)                   \
    X(Sink)                      \
    X(Splash)                    \
    X(Wave)                      \
    X(Hold)                      \
    X(Items)                     \
    X(Player)                    \
    X(Stage)                     \
    X(ColorBlind)

// ScrollerItemRole has no member but Unknown, so any id other than 0 finds no index in its
// catalogue entry, and RoleUtils::GetName answers "Unknown" for it unless a temporary role with
// that id has been added.
#define TIDEWIND_SCROLLER_ITEM_ROLES(X)
// A separate kind from the scroller items, with its own marker and catalogue entry. A first member
// is written as X(Name) after the parameter list; ScrollerRole and its tables are already
// generated from this list and pick it up without another edit.
#define TIDEWIND_SCROLLER_ROLES(X)
// The smallest list with a member shows the whole expansion: the enumeration becomes Unknown = 0,
// Progress = RoleId("Progress"); the names are "Unknown", "Progress"; the values are 0 and that
// id. The name and value macros put their comma in front of each item, which is why the tables
// start with a fixed first entry.
#define TIDEWIND_SLIDER_ROLES(X) X(Progress)

// StateProcessor looks up parent states by these ids and skips a parent role of 0, so Unknown
// means "no parent". None is an ordinary member with a nonzero id of its own and does not mean
// that. The members become real enumerators, so a header that defines None or Success as a macro,
// as the X11 headers do, must not come before roles.h: the enumerator would be replaced by a
// number and the enumeration would not compile.
#define TIDEWIND_STATE_ROLES(X) \
    X(Close)                    \
    X(Playing)                  \
    X(Win)                      \
    X(Lose)                     \
    X(Settings)                 \
    X(RV)                       \
    X(Gold)                     \
    X(MainMenu)                 \
    X(Cargo)                    \
    X(Truck)                    \
    X(NewFeature)               \
    X(Lock)                     \
    X(Revive)                   \
    X(None)                     \
    X(Complete)                 \
    X(Uncomplete)               \
    X(Available)                \
    X(Text)                     \
    X(Reward)                   \
    X(Unlock)                   \
    X(Free)                     \
    X(Show)                     \
    X(Container)                \
    X(Selected)                 \
    X(Disabled)                 \
    X(Two)                      \
    X(Three)                    \
    X(Badge)                    \
    X(BestValue)                \
    X(Discount)                 \
    X(Success)                  \
    X(Fail)                     \
    X(BestOffer)                \
    X(Pattern)                  \
    X(Shine)                    \
    X(Loading)                  \
    X(Popup)                    \
    X(Full)                     \
    X(Reset)                    \
    X(Gift)                     \
    X(Collect)                  \
    X(Purple)                   \
    X(Blue)                     \
    X(Red)                      \
    X(Force)                    \
    X(Active)                   \
    X(Word)                     \
    X(Result)                   \
    X(Buttons)                  \
    X(Left)                     \
    X(Right)                    \
    X(SpecialOffer)             \
    X(Completed)                \
    X(Skeleton)                 \
    X(Item)                     \
    X(Current)                  \
    X(Past)                     \
    X(Claim)                    \
    X(Top)                      \
    X(Up)                       \
    X(Center)                   \
    X(Bottom)                   \
    X(Open)                     \
    X(First)                    \
    X(Last)                     \
    X(Cyan)                     \
    X(OutOfSpace)               \
    X(Continue)                 \
    X(Ice)                      \
    X(Reason)                   \
    X(Rated)                    \
    X(Comment)                  \
    X(Capacity)                 \
    X(Hard)                     \
    X(SuperHard)                \
    X(Booster)                  \
    X(Deactive)                 \
    X(Life)                     \
    X(CollectionBar)            \
    X(Game)                     \
    X(Search)                   \
    X(Info)                     \
    X(Join)                     \
    X(Progress)                 \
    X(TreasureHunt)             \
    X(MainPlayer)               \
    X(Reveal)                   \
    X(Selectable)               \
    X(StreakTower)

// Name and Desc are also text roles and have the same ids there, so a lookup with the wrong marker
// still succeeds for them but gives another index: Name is 3 in this list and 14 in the text list.
// Pass the marker that belongs to the kind the id came from.
#define TIDEWIND_TEXT_INPUT_ROLES(X) \
    X(Level)                         \
    X(Comment)                       \
    X(Name)                          \
    X(Email)                         \
    X(Desc)

// TryGetRoleId compares whole names, case included: "Combo" finds its role, "combo" does not, and
// ComboScore is never taken for Combo. Templates that name a text role must therefore use the
// exact spelling given here, and a rename here has to be carried into them as well.
#define TIDEWIND_TEXT_ROLES(X) \
    X(Percent)                 \
    X(Time)                    \
    X(CurrentLevel)            \
    X(NextLevel)               \
    X(Gold)                    \
    X(Reward)                  \
    X(Desc)                    \
    X(Count)                   \
    X(Cost)                    \
    X(UnlockLevel)             \
    X(LevelCompleted)          \
    X(BoosterDesc)             \
    X(Moves)                   \
    X(Name)                    \
    X(Progress)                \
    X(TotalScore)              \
    X(Score)                   \
    X(Combo)                   \
    X(ComboNumbers)            \
    X(RequiredScore)           \
    X(ComboScore)              \
    X(Great)                   \
    X(Point)                   \
    X(Conveyor)                \
    X(SlotBuy)                 \
    X(Feature)                 \
    X(Title)                   \
    X(Life)                    \
    X(Health)                  \
    X(TimeScale)               \
    X(Price)                   \
    X(Booster)                 \
    X(Badge)                   \
    X(PiggyBank)               \
    X(Target)                  \
    X(FullPrice)               \
    X(Small)                   \
    X(Medium)                  \
    X(Big)                     \
    X(All)                     \
    X(Quantity)                \
    X(Capacity)                \
    X(Build)                   \
    X(Item)                    \
    X(Bottom)                  \
    X(Free)                    \
    X(Paid)                    \
    X(Version)                 \
    X(Claim)                   \
    X(Notification)            \
    X(Coin)                    \
    X(Rush)                    \
    X(Undo)                    \
    X(Shuffle)                 \
    X(Token)                   \
    X(Multiplier)              \
    X(Levels)                  \
    X(Players)                 \
    X(Prize)                   \
    X(Share)                   \
    X(GrandPrize)              \
    X(Stage)                   \
    X(WinStreak)               \
    X(Checkpoint)              \
    X(Normal)                  \
    X(Hard)                    \
    X(SuperHard)

// The kind name and member names do not interact: Toggle is a member of the button, image and
// object lists, while ToggleRole itself has only Unknown.
#define TIDEWIND_TOGGLE_ROLES(X)
// Preview has index 1 behind Unknown. GetValue with index 1 returns its id; index 2 is past the
// end and returns 0, the same answer as for Unknown, so a caller cannot tell the two apart by the
// result.
#define TIDEWIND_VIDEO_PLAYER_ROLES(X) X(Preview)

// Kind name and member list of every role enumeration.
#define TIDEWIND_ROLE_KINDS(K)                        \
    K(Animator, TIDEWIND_ANIMATOR_ROLES)              \
    K(Button, TIDEWIND_BUTTON_ROLES)                  \
    K(Container, TIDEWIND_CONTAINER_ROLES)            \
    K(Dropdown, TIDEWIND_DROPDOWN_ROLES)              \
    K(Image, TIDEWIND_IMAGE_ROLES)                    \
    K(InnerComponent, TIDEWIND_INNER_COMPONENT_ROLES) \
    K(Object, TIDEWIND_OBJECT_ROLES)                  \
    K(ScrollerItem, TIDEWIND_SCROLLER_ITEM_ROLES)     \
    K(Scroller, TIDEWIND_SCROLLER_ROLES)              \
    K(Slider, TIDEWIND_SLIDER_ROLES)                  \
    K(State, TIDEWIND_STATE_ROLES)                    \
    K(TextInput, TIDEWIND_TEXT_INPUT_ROLES)           \
    K(Text, TIDEWIND_TEXT_ROLES)                      \
    K(Toggle, TIDEWIND_TOGGLE_ROLES)                  \
    K(VideoPlayer, TIDEWIND_VIDEO_PLAYER_ROLES)
