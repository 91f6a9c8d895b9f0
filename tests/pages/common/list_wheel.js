.pragma library

// The wheel over a picker's open list, as a user turns it: down, back up,
// then on past the top. The list moves each way and stops at its top; the
// view `beneath` (the page's table under the list) stays where it was.
// `test` is the TestCase that checks it all.
function scroll_down_and_up(test, list, beneath, what) {
    const beneath_y = beneath.contentY
    const top = list.originY
    const turn = (notches) => {
        test.mouseWheel(list, list.width / 2, list.height / 2, 0, notches * 120)
        // checked once the list is at rest, where the wheel left it
        test.tryVerify(() => !list.moving && !list.flicking)
        test.compare(beneath.contentY, beneath_y, what + ": the view beneath, after " + notches + " notches")
    }
    test.verify(list.contentHeight > list.height * 2, what + ": a list long enough to scroll")
    test.compare(list.contentY, top, what + ": opened at its top")
    turn(-3)
    const down = list.contentY
    test.verify(down > top, what + ": down to " + down)
    turn(2)
    test.verify(list.contentY < down, what + ": back up to " + list.contentY)
    turn(20)
    test.compare(list.contentY, top, what + ": at its top again")
    turn(1)
    test.compare(list.contentY, top, what + ": past its top")
}
