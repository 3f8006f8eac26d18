/*
 * Pins the values that newly built records start with, and the fixed ids and name that go with
 * them. Each record is built on the stack and read before anything is assigned, so a member
 * without an initial value would show up as a wrong number.
 */
#include "app/foundation/record/Category.h"
#include "app/foundation/record/FeedBack.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"

#include <gtest/gtest.h>

TEST(RecordsTest, NewUserIsTheGuest) {
    User user;
    EXPECT_EQ(User::NoneLoginUserId, QStringLiteral("-1"));
    EXPECT_EQ(user.userId, User::NoneLoginUserId);
    // Looping over pointers avoids copying the strings, but a failure here does not tell which
    // field was filled.
    for (const QString* text : {&user.userToken, &user.userName, &user.nickName, &user.password,
                                &user.invitationCode, &user.inviteDesc, &user.defaultInvitationSize,
                                &user.giveInvitationSize, &user.noticeText, &user.noticeUrl, &user.webToken})
        EXPECT_TRUE(text->isEmpty());
    EXPECT_EQ(user.memberId, 0);
    EXPECT_EQ(user.times, 0);
    EXPECT_FALSE(user.hasWarnStorage);
    EXPECT_EQ(user.freeSize, 0);
    EXPECT_EQ(user.usedSize, 0);
    EXPECT_EQ(user.totalSize, 0);
    EXPECT_EQ(user.parent(), nullptr);
}

TEST(RecordsTest, CategoryDefaultsAndClassValues) {
    Category category;
    // The top and the system default share the id -1, so the number alone cannot tell them apart.
    // A new category starts at -2, the default, and its parentId at 0, which is neither of the
    // two.
    EXPECT_EQ(Category::topCategoryId, -1);
    EXPECT_EQ(Category::defaultCategoryId, -2);
    EXPECT_EQ(Category::SystemDefaultCategoryId, -1);
    EXPECT_EQ(Category::defaultCategoryName, QStringLiteral("默认分类"));
    EXPECT_EQ(category.categoryId, -2);
    EXPECT_EQ(category.parentId, 0);
    EXPECT_EQ(category.times, 0);
    EXPECT_EQ(category.isDel, 0);
    EXPECT_TRUE(category.userToken.isEmpty() && category.userId.isEmpty() && category.categoryName.isEmpty());
}

TEST(RecordsTest, FileEntityAndFeedBackDefaults) {
    FileEntity entity;
    // bookId starts at -1 while the other numbers start at 0, so 0 must not be read as "no book
    // yet".
    EXPECT_EQ(entity.bookId, -1);
    for (int value : {entity.categoryId, entity.bookType, entity.isUpLoad, entity.isDownLoad, entity.transferStatus,
                      entity.isDel})
        EXPECT_EQ(value, 0);
    EXPECT_EQ(entity.times, 0);
    for (const QString* text : {&entity.userId, &entity.bookName, &entity.bookPath, &entity.coverPath,
                                &entity.author, &entity.publisher, &entity.source, &entity.md5FileName})
        EXPECT_TRUE(text->isEmpty());

    FeedBack feedBack;
    EXPECT_TRUE(feedBack.problemDesc.isEmpty() && feedBack.phone.isEmpty());
}
