#pragma once
#include <Inventor/draggers/SoJackDragger.h>
#include <Inventor/fields/SoSFInt32.h>

// The dragger of a curve's through point in the 3D view: a jack dragger that also carries the
// index of the through point it moves (-1 until set). Made by the tool-path display when a
// through point is picked; it belongs to the display's scene group (Coin reference count).
class myDragger : public SoJackDragger
{
    SO_KIT_HEADER(myDragger);

public:
    // Registers the class with Coin (draggers included); safe to call any number of times.
    static void initClass();

    myDragger();

    SoSFInt32 index;

protected:
    ~myDragger() override;
};
