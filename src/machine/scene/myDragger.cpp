/*
 * Registers a jack dragger subclass through Coin's node kit macros and gives it an index field
 * that starts at -1.
 */
#include "myDragger.h"

#include "CoinInit.h"

#include <Inventor/SoInteraction.h>

SO_KIT_SOURCE(myDragger)

void myDragger::initClass()
{
    SharedMethods::InitCoinDatabase();
    SoInteraction::init();
    // The type is bad until registration, so repeated calls register once; SoInteraction::init has
    // by then registered the parent class.
    if (classTypeId == SoType::badType())
        SO_KIT_INIT_CLASS(myDragger, SoJackDragger, "SoJackDragger");
}

myDragger::myDragger()
{
    SO_KIT_CONSTRUCTOR(myDragger);
    SO_KIT_ADD_FIELD(index, (-1));
    SO_KIT_INIT_INSTANCE();
}

myDragger::~myDragger() = default;
